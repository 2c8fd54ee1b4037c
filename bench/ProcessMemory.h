#pragma once
// The process's own memory as the kernel counts it, for the benchmarks
// that report resident memory rather than the heap's.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace km::bench {

// A field of /proc/self/status in bytes ("VmRSS:" now, "VmHWM:" the most
// since the last reset); 0 where the system has no such field.
inline size_t ResidentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return static_cast<size_t>(std::strtoull(line.c_str() + std::strlen(field), nullptr, 10)) * 1024;
    }
    return 0;
}

inline double ResidentMegabytes(const char* field) {
    return static_cast<double>(ResidentBytes(field)) / (1024.0 * 1024.0);
}

// The high-water mark starts again from what is resident now.
inline void ResetResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace km::bench
