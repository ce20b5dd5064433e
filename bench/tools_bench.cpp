// The authors' tools on files far larger than a knowledge base is written by
// hand, where a tool that compares every line with every other one shows.
//
// Figures:
// - explain and check on a topic with N sample questions, at N and 4N: the
//   time at 4N as a multiple of the time at N (goal: 6 at most; time in
//   proportion to the file gives 4, time in its square 16);
// - the heap a loaded file holds as a multiple of the file's size, for 20 MB
//   of empty lines (most of them past the 800th topic, never read by the
//   program) and for 20 MB of two-byte comment lines, the worst case: each
//   line read is a record of its own (goals: 2 and 20 at most). The file's
//   own bytes count.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <string>

#include "bench_support.h"
#include "check/check.h"
#include "explain.h"
#include "kb/loaded_kb.h"

namespace {

namespace bench = mirdlek::bench;

int sample_count() {
  return bench::quick_run() ? 2000 : 100000;
}

// One topic whose samples stand before its keyword.
std::string samples_kb(int samples) {
  std::string text = "0\n\n";
  for (int i = 0; i < samples; ++i) {
    text += ";? the printer number ";
    text += std::to_string(i);
    text += '\n';
  }
  return text + "PRINTER\n1\nIs it on?\n";
}

const mirdlek::LoadedKb& loaded_samples(int samples) {
  static std::map<int, mirdlek::LoadedKb> loaded;
  auto it = loaded.find(samples);
  if (it == loaded.end())
    it = loaded.emplace(samples, mirdlek::load_kb_bytes(samples_kb(samples), 9)).first;
  return it->second;
}

void explain(benchmark::State& state, int samples) {
  const mirdlek::LoadedKb& loaded = loaded_samples(samples);
  for (auto _ : state) benchmark::DoNotOptimize(mirdlek::explain_kb(loaded));
}
void check(benchmark::State& state, int samples) {
  const mirdlek::LoadedKb& loaded = loaded_samples(samples);
  for (auto _ : state) benchmark::DoNotOptimize(mirdlek::check_kb(loaded));
}
void BM_Explain1x(benchmark::State& state) {
  explain(state, sample_count());
}
void BM_Explain4x(benchmark::State& state) {
  explain(state, 4 * sample_count());
}
void BM_Check1x(benchmark::State& state) {
  check(state, sample_count());
}
void BM_Check4x(benchmark::State& state) {
  check(state, 4 * sample_count());
}
BENCHMARK(BM_Explain1x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Explain4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check1x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check4x)->Unit(benchmark::kMillisecond);

// Large blocks come straight from mmap, and count apart.
size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap a loaded file holds, the file's own bytes included, over its size.
template <typename MakeBytes>
double held_per_file_byte(MakeBytes make_bytes) {
  size_t before = heap_in_use();
  std::string bytes = make_bytes();
  double size = static_cast<double>(bytes.size());
  mirdlek::LoadedKb loaded = mirdlek::load_kb_bytes(std::move(bytes), 9);
  return static_cast<double>(heap_in_use() - before) / size;
}

void BM_HeldMemory(benchmark::State& state) {
  const size_t size = bench::quick_run() ? 2000000 : 20000000;
  double empty = 0, comments = 0;
  for (auto _ : state) {
    empty = held_per_file_byte([size] { return std::string(size, '\n'); });
    comments = held_per_file_byte([size] {
      std::string lines;
      lines.reserve(size);
      while (lines.size() < size) lines += ";\n";
      return lines;
    });
  }
  state.counters["empty"] = empty;
  state.counters["comments"] = comments;
}
BENCHMARK(BM_HeldMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void scaling_row(const bench::KeepingReporter& results, const std::string& name,
                 const std::string& figure) {
  double small = results.seconds(name + "1x");
  double large = results.seconds(name + "4x");
  double ratio = large / small;
  bench::table_row(figure + ", 4x the sample questions", bench::format_seconds(large),
                   "1x " + bench::format_seconds(small), ratio, "<= 6x", ratio <= 6);
}

}  // namespace

int main(int argc, char** argv) {
  auto results = bench::run_benchmarks(argc, argv);
  scaling_row(results, "BM_Explain", "mirdlek-kb explain");
  scaling_row(results, "BM_Check", "mirdlek-kb check");
  double empty = results.counter("BM_HeldMemory", "empty");
  double comments = results.counter("BM_HeldMemory", "comments");
  auto times = [](double ratio) { return std::to_string(ratio).substr(0, 5) + "x"; };
  bench::table_row("mirdlek-kb heap, 20 MB of empty lines", times(empty), "file size", empty,
                   "<= 2x file", empty <= 2);
  bench::table_row("mirdlek-kb heap, 20 MB of comment lines", times(comments), "file size",
                   comments, "<= 20x file", comments <= 20);
  benchmark::Shutdown();
  return 0;
}
