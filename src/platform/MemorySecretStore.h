#pragma once
// A SecretStore held in memory, for tests: installs itself for its
// lifetime, and can play a secret service that does not answer.

#include <map>
#include <mutex>
#include <string>

#include "platform/SecretStore.h"

namespace km {

class MemorySecretStore final : public SecretStore {
public:
    MemorySecretStore() { previous_ = InstallSecretStore(this); }
    ~MemorySecretStore() override { InstallSecretStore(previous_); }
    MemorySecretStore(const MemorySecretStore&) = delete;
    MemorySecretStore& operator=(const MemorySecretStore&) = delete;

    bool IsAvailable() override;
    bool Read(const std::string& key, std::string& secret) override;
    bool Write(const std::string& key, const std::string& secret) override;
    bool Remove(const std::string& key) override;

    // While false, the store reports itself unavailable and every call fails.
    void SetAvailable(bool available);
    // Makes writes fail while reads still answer.
    void SetWritable(bool writable);
    std::map<std::string, std::string> Contents() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> secrets_;
    bool available_ = true;
    bool writable_ = true;
    SecretStore* previous_ = nullptr;
};

}  // namespace km
