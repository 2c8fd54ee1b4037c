#pragma once
// The main of the benchmark programs that do something around their run
// (the others use BENCHMARK_MAIN).

#include <benchmark/benchmark.h>

namespace km::bench {

// Runs the benchmarks that the command line selects; main's status.
inline int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace km::bench
