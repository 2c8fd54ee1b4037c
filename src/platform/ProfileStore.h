#pragma once
// The per-user profile of the application: string values by section and
// name. The application keeps it in an INI file; tests use memory.

#include <map>
#include <string>

namespace km {

class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual std::u16string GetString(const std::u16string& section, const std::u16string& name,
                                     const std::u16string& fallback = {}) const = 0;
    virtual void WriteString(const std::u16string& section, const std::u16string& name,
                             const std::u16string& value) = 0;
    virtual void DeleteSection(const std::u16string& section) = 0;
    // Pushes pending writes to the backing store.
    virtual bool Flush() { return true; }
};

class MemoryProfileStore final : public ProfileStore {
public:
    std::u16string GetString(const std::u16string& section, const std::u16string& name,
                             const std::u16string& fallback) const override;
    void WriteString(const std::u16string& section, const std::u16string& name,
                     const std::u16string& value) override;
    void DeleteSection(const std::u16string& section) override;

    std::map<std::u16string, std::map<std::u16string, std::u16string>> sections;
};

}  // namespace km
