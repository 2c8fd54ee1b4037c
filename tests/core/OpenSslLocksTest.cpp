#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/Digests.h"
#include "core/OpenSslLocks.h"
#include "core/TextEncryption.h"

namespace km {
namespace {

// The user-interface thread and the two background tasks use the library
// at once between the start-up's set-up and the exit routine's clean-up.
TEST(OpenSslLocks, CryptoWorksFromSeveralThreadsBetweenSetupAndCleanup) {
    ASSERT_TRUE(SetupOpenSslLocks());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                std::string plain = "rate " + std::to_string(t * 1000 + i);
                if (DecryptString(EncryptString(plain, "pw"), "pw") != plain)
                    ++failures;
                if (Md5Hex("abc") != "900150983cd24fb0d6963f7d28e17f72")
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    CleanupOpenSslLocks();
    EXPECT_EQ(0, failures.load());
}

}  // namespace
}  // namespace km
