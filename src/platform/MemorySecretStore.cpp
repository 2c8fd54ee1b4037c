/*
 * Serves SecretStore calls from a map under one mutex, with two switches for tests: while
 * unavailable, every call fails, and while unwritable, Write and Remove fail but Read still
 * answers.
 */
#include "platform/MemorySecretStore.h"

namespace km {

bool MemorySecretStore::IsAvailable() {
    std::lock_guard lock(mutex_);
    return available_;
}

bool MemorySecretStore::Read(const std::string& key, std::string& secret) {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(key);
    if (!available_ || it == secrets_.end())
        return false;
    secret = it->second;
    return true;
}

bool MemorySecretStore::Write(const std::string& key, const std::string& secret) {
    std::lock_guard lock(mutex_);
    if (!available_ || !writable_)
        return false;
    secrets_[key] = secret;
    return true;
}

bool MemorySecretStore::Remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!available_ || !writable_)
        return false;
    // Removing a key that is not present still succeeds.
    secrets_.erase(key);
    return true;
}

void MemorySecretStore::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void MemorySecretStore::SetWritable(bool writable) {
    std::lock_guard lock(mutex_);
    writable_ = writable;
}

std::map<std::string, std::string> MemorySecretStore::Contents() const {
    std::lock_guard lock(mutex_);
    // Returns the map by value, taken under the lock, so callers read it without holding the
    // mutex.
    return secrets_;
}

}  // namespace km
