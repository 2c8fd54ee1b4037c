#pragma once
// Where passwords are kept instead of the options file: the desktop's
// secret service in the application, an in-memory store in tests. Without
// an installed store (or when it does not answer) callers fall back to
// their own storage.

#include <string>

namespace km {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // False when no secret service answers; asked once per options load.
    virtual bool IsAvailable() = 0;
    // True when the key holds a secret; secret is then its value.
    virtual bool Read(const std::string& key, std::string& secret) = 0;
    virtual bool Write(const std::string& key, const std::string& secret) = 0;
    // Removing a key that holds nothing succeeds.
    virtual bool Remove(const std::string& key) = 0;
};

// The installed store, or null.
SecretStore* InstalledSecretStore();
// Installs a store (null: none) and returns the previous one; the caller
// keeps ownership.
SecretStore* InstallSecretStore(SecretStore* store);

}  // namespace km
