// mirdlek-kb check, which an editor runs on every save: the file loaded and
// every finding made, sample questions asked, on the bundled example and
// on an 800-topic realistic file.
//
// Figures (limits, each measured in this run):
// - load and check of the bundled example: 20 ms at most;
// - load and check of 800 realistic topics: 100 ms at most.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "check/check.h"
#include "kb/loaded_kb.h"

namespace {

namespace bench = mirdlek::bench;

void load_and_check(benchmark::State& state, const std::string& text) {
  size_t findings = 0;
  for (auto _ : state) {
    mirdlek::CheckReport report = mirdlek::check_report(mirdlek::load_kb_bytes(text, 9));
    findings = report.findings.size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_CheckExample(benchmark::State& state) {
  load_and_check(state, bench::example_text());
}
BENCHMARK(BM_CheckExample)->Unit(benchmark::kMillisecond);

void BM_CheckRealistic(benchmark::State& state) {
  load_and_check(state, bench::realistic_text());
}
BENCHMARK(BM_CheckRealistic)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto results = bench::run_benchmarks(argc, argv);
  double example = results.seconds("BM_CheckExample");
  double realistic = results.seconds("BM_CheckRealistic");
  bench::table_row("check: load and check, example KB", bench::format_seconds(example), "-", NAN,
                   "<= 20 ms", example <= 0.020);
  bench::table_row("check: load and check, 800 topics", bench::format_seconds(realistic), "-", NAN,
                   "<= 100 ms", realistic <= 0.100);
  benchmark::Shutdown();
  return 0;
}
