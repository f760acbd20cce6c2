// Benchmark: the time a report's traceback takes, from a call depth like the
// one a record statement reports from, brief and verbose. Run on demand:
//   build/linux/bench/traceback_time
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace {

__attribute__((noinline)) void trace_at_depth(int depth, char* buffer) {
  if (depth > 0) {
    trace_at_depth(depth - 1, buffer);
    benchmark::DoNotOptimize(buffer);
    return;
  }
  std::strcpy(buffer, "riroze: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
  riroze::append_traceback(nullptr, buffer);
}

void BM_BriefTraceback(benchmark::State& state) {
  std::vector<char> buffer(riroze::kReportBufferSize);
  for (auto _ : state) trace_at_depth(static_cast<int>(state.range(0)), buffer.data());
  benchmark::DoNotOptimize(buffer.data());
}
BENCHMARK(BM_BriefTraceback)->Arg(4)->Arg(40);

void BM_VerboseTraceback(benchmark::State& state) {
  setenv("TBK_ENABLE_VERBOSE_STACK_TRACE", "1", 1);
  std::vector<char> buffer(riroze::kReportBufferSize);
  for (auto _ : state) trace_at_depth(4, buffer.data());
  unsetenv("TBK_ENABLE_VERBOSE_STACK_TRACE");
}
BENCHMARK(BM_VerboseTraceback);

}  // namespace

BENCHMARK_MAIN();
