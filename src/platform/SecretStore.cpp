/*
 * Keeps the installed store in one atomic pointer; installing exchanges it for the previous one.
 */
#include "platform/SecretStore.h"

#include <atomic>

namespace km {
namespace {
std::atomic<SecretStore*> g_store{nullptr};
}

SecretStore* InstalledSecretStore() {
    return g_store.load();
}

SecretStore* InstallSecretStore(SecretStore* store) {
    return g_store.exchange(store);
}

}  // namespace km
