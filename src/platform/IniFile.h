#pragma once
// A read-only initialization file in the Windows profile format: [sections]
// of key=value lines, names matched without regard to case, ';' and '#'
// starting comment lines. Stands in for the profile-string functions.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace km {

class IniFile {
public:
    // Longest file Load reads; a settings file is a few hundred bytes.
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;

    // False when the file cannot be read (or is not a regular file of at
    // most kMaxBytes); the object is then empty, and every lookup gives its
    // default.
    bool Load(const std::string& path);
    void Parse(const std::string& text);

    bool Has(const std::string& section, const std::string& key) const;
    // Surrounding blanks are dropped, as are quotes around the whole value.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& fallback) const;
    // The leading decimal number of the value (0 when it has none), or
    // fallback when the key is absent.
    int GetInt(const std::string& section, const std::string& key, int fallback) const;

    // Rewrites the file at path without the lines of these keys in the
    // section; every other line stays as it was. True when nothing needed
    // removing or the file was rewritten.
    static bool RemoveKeys(const std::string& path, const std::string& section,
                           const std::vector<std::string>& keys);

private:
    static std::string Lower(std::string s);
    // section -> key -> value, names lower-cased; the first occurrence wins.
    std::map<std::string, std::map<std::string, std::string>> values_;
};

}  // namespace km
