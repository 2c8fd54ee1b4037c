/*
 * Parses Windows-profile text into a map of lower-cased sections and keys, and answers string and
 * integer lookups against that map. Load reads the file through ReadSmallFile with a size cap and
 * then calls Parse. RemoveKeys works on the file directly: it keeps every other line byte for byte
 * and saves through WriteFileSafely only when some line was dropped.
 */
#include "platform/IniFile.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

#include "platform/SafeFile.h"
#include "platform/SmallFile.h"

namespace km {
namespace {

// Returns an empty string when the text is all blanks.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string IniFile::Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IniFile::Load(const std::string& path) {
    values_.clear();
    // Read at every start: a pipe or a device by that name must not hold
    // the start, nor a huge file fill the memory.
    std::string text;
    if (ReadSmallFile(path, kMaxBytes, text).status != SmallFileRead::Read)
        return false;
    Parse(text);
    return true;
}

void IniFile::Parse(const std::string& text) {
    values_.clear();
    std::istringstream lines(text);
    std::string line, section;
    bool first = true;
    while (std::getline(lines, line)) {
        // A UTF-8 byte order mark is dropped from the first line only, and before trimming, so the
        // first section or key is still recognized.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without ']' makes the keys that follow it belong to the unnamed section.
            section = close == std::string::npos ? std::string() : Lower(Trim(line.substr(1, close - 1)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // emplace leaves an existing entry alone, so a repeated key keeps its first value; lines
        // with '=' before any header go to the unnamed section.
        values_[section].emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
    }
}

bool IniFile::Has(const std::string& section, const std::string& key) const {
    auto s = values_.find(Lower(section));
    return s != values_.end() && s->second.count(Lower(key)) != 0;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
    auto s = values_.find(Lower(section));
    if (s == values_.end())
        return fallback;
    auto k = s->second.find(Lower(key));
    if (k == s->second.end())
        return fallback;
    std::string v = k->second;
    // Quotes are removed only when the same quote opens and closes the value: "a b" gives a b, but
    // "a' stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int fallback) const {
    if (!Has(section, key))
        return fallback;
    std::string v = GetString(section, key, {});
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    long long n = 0;
    // Digits stop at the first non-digit and clamp at INT_MAX, so "12px" gives 12 and
    // "-99999999999" gives -INT_MAX.
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > INT_MAX)
            n = INT_MAX;
    }
    return int(negative ? -n : n);
}

bool IniFile::RemoveKeys(const std::string& path, const std::string& section,
                         const std::vector<std::string>& keys) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file has no keys to remove, which counts as success.
    if (!in)
        return true;
    std::ostringstream kept;
    std::string line, current;
    bool removed = false;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            current = close == std::string::npos ? std::string() : Lower(Trim(trimmed.substr(1, close - 1)));
        } else if (current == Lower(section) && trimmed.find('=') != std::string::npos) {
            const std::string key = Lower(Trim(trimmed.substr(0, trimmed.find('='))));
            bool drop = false;
            for (const std::string& k : keys)
                drop = drop || key == Lower(k);
            if (drop) {
                removed = true;
                continue;
            }
        }
        kept << line;
        // A newline is written back only where one was read, so a last line without one stays that
        // way.
        if (!in.eof())
            kept << '\n';
    }
    in.close();
    return !removed || WriteFileSafely(path, kept.str());
}

}  // namespace km
