// Speed of ComputeFileMd5, which fingerprints every project file after it
// is loaded or saved, against the system's md5sum on the same 200 MB file.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/Digests.h"

namespace {

double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

constexpr size_t kFileSize = 200u << 20;

// One file for the whole run, in a temporary folder removed at exit.
class BigFile {
public:
    BigFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "km-md5-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir_ = pattern;
        path_ = dir_ + "/project.bin";
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            std::abort();
        std::mt19937_64 gen(42);
        std::vector<uint64_t> block((1u << 20) / sizeof(uint64_t));
        for (size_t written = 0; written < kFileSize; written += block.size() * sizeof(uint64_t)) {
            for (auto& x : block)
                x = gen();
            std::fwrite(block.data(), sizeof(uint64_t), block.size(), f);
        }
        std::fclose(f);
    }
    ~BigFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

const BigFile& File() {
    static BigFile file;
    return file;
}

void BM_ComputeFileMd5(benchmark::State& state) {
    std::FILE* f = std::fopen(File().path().c_str(), "rb");
    std::string digest;
    for (auto _ : state) {
        if (!km::ComputeFileMd5(f, digest))
            state.SkipWithError("ComputeFileMd5 failed");
        benchmark::DoNotOptimize(digest);
    }
    std::fclose(f);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
    state.SetLabel(digest);
}
BENCHMARK(BM_ComputeFileMd5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same file through the md5sum command, process start included. Its
// CPU time (user and system, per run) is counted apart, since the CPU
// column only shows this process.
void BM_Md5sumCommand(benchmark::State& state) {
    std::string command = "md5sum '" + File().path() + "'";
    std::string digest;
    const double cpuBefore = ChildrenCpuMs();
    for (auto _ : state) {
        std::FILE* pipe = popen(command.c_str(), "r");
        char buf[64] = {};
        size_t n = pipe ? std::fread(buf, 1, 32, pipe) : 0;
        if (!pipe || pclose(pipe) != 0 || n != 32)
            state.SkipWithError("md5sum failed");
        digest.assign(buf, n);
    }
    state.counters["md5sum_cpu_ms"] = (ChildrenCpuMs() - cpuBefore) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
    state.SetLabel(digest);
}
BENCHMARK(BM_Md5sumCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
