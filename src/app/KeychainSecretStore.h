#pragma once
// The SecretStore of the application: the desktop's secret service through
// QtKeychain. Its jobs run on a thread of their own, so a call from the
// user-interface thread never spins a nested event loop, and a service that
// does not answer costs at most the time-out.

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/SecretStore.h"

namespace QKeychain {
class Job;
}

namespace km {

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~KeychainSecretStore() override;
    KeychainSecretStore(const KeychainSecretStore&) = delete;
    KeychainSecretStore& operator=(const KeychainSecretStore&) = delete;

    bool IsAvailable() override;
    bool Read(const std::string& key, std::string& secret) override;
    bool Write(const std::string& key, const std::string& secret) override;
    bool Remove(const std::string& key) override;

private:
    struct Outcome {
        int error = -1;  // QKeychain::Error; -1 when the job did not finish in time
        std::string text;
    };
    Outcome RunJob(std::function<QKeychain::Job*()> make);

    std::chrono::milliseconds timeout_;
    QThread worker_;
    QObject* context_ = nullptr;  // lives on worker_
    std::mutex mutex_;
    std::optional<bool> available_;
};

}  // namespace km
