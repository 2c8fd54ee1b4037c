#include "core/OpenSslLocks.h"

#include <openssl/crypto.h>

namespace km {

bool SetupOpenSslLocks() {
    return OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) == 1;
}

void CleanupOpenSslLocks() {
    // Nothing to free: the library tears itself down at process exit, after
    // every thread that could still call it has ended.
}

}  // namespace km
