#pragma once
// The server log a user pastes into a story's description: 40 MiB of
// 283,309 lines by default. KM_LONG_TEXT_MIB sets its size (the lines keep
// their length, so a smaller log suits a profiler).

#include <cstdio>
#include <cstdlib>
#include <string>

namespace km::bench {

inline size_t LogBytes() {
    const char* mib = std::getenv("KM_LONG_TEXT_MIB");
    return static_cast<size_t>(mib ? std::atof(mib) * 1048576.0 : 40.0 * 1048576.0);
}

// Server log lines of 148 bytes on average, as the pasted one had; a
// smaller log has fewer of them.
inline std::string LogText() {
    constexpr size_t kLogLines = 283309;
    const size_t bytes = LogBytes();
    const size_t lines = kLogLines * bytes / (size_t{40} << 20);
    std::string out;
    out.reserve(bytes + 256);
    const char* levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    char line[256];
    for (size_t i = 0; i < lines; ++i) {
        const int n =
            std::snprintf(line, sizeof line,
                          "2026-03-04 %02zu:%02zu:%02zu.%03zu %s [worker-%zu] GET "
                          "/api/projects/%zu/stories/%zu/tasks?expand=days 200 in %zu ms "
                          "user=u%03zu session=%08zx",
                          i / 36000 % 24, i / 600 % 60, i / 10 % 60, i * 37 % 1000, levels[i % 4], i % 8,
                          i % 97, 1000 + i * 7 % 9000, i * 13 % 997, i % 211, i * 2654435761u);
        std::string text(line, static_cast<size_t>(n));
        // Lengths vary as a real log's do: 120 to 176 bytes with the end of line.
        const size_t length = 119 + i * 7 % 57;
        text.resize(length, '.');
        out += text;
        out += '\n';
    }
    out.resize(bytes, '.');
    return out;
}

}  // namespace km::bench
