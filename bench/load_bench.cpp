// Loading the largest legal knowledge base: 800 topics, each with a
// context, a keyword, 10 aliases and 10 responses, 50 greetings and 100
// no-match lines, every line close to the 998-character limit (about 18 MB).
//
// Beside it, in the same run:
// - baseline: fgets into a 1000-character buffer, each line copied once into
//   its own allocation, the least a loader of this format can do;
// - wc -l on the same file, the floor of reading it at all.
// Counters: the load time as a multiple of the baseline's (goal: 1.5 at
// most), and the peak of the bytes the loader holds on the heap as a
// multiple of the bytes of the texts it stores (goal: 1.3 at most).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "heap_count.h"
#include "knowledge/loader.h"
#include "knowledge/tables.h"

using mirdlek::bench::heap_live;
using mirdlek::bench::heap_peak;

namespace {

using mirdlek::KnowledgeBase;

std::string filler(size_t length, unsigned seed) {
  std::string text;
  static const char* const words[] = {"printer", "cable", "disk",  "screen", "the",
                                      "is",      "on",    "power", "switch", "MEMORY"};
  while (text.size() < length)
    text.append(words[(seed = seed * 1103515245 + 12345) >> 28 & 7]).append(" ");
  text.resize(length);
  return text;
}

// A template line: text with a line-break and a time-of-day token in it.
std::string template_line(unsigned seed) {
  return filler(400, seed) + "*LF*" + filler(300, seed + 1) + "*timeofday*" + filler(282, seed + 2);
}

std::string largest_file() {
  const size_t line = 997;  // with its line feed, still one read
  std::string file;
  file += "50\n";
  for (int i = 0; i < mirdlek::kGreetingCapacity; ++i) file += template_line(i) + "\n";
  file += "NOMATCH\n100\n";
  for (int i = 0; i < mirdlek::kNoMatchCapacity; ++i) file += template_line(100 + i) + "\n";
  for (int t = 0; t < mirdlek::kTopicCapacity; ++t) {
    unsigned seed = 1000 + 100 * t;
    file += filler(line, seed) + "\n";
    file += "\" " + filler(line - 3, seed + 1) + "\"\n";
    for (int a = 0; a < mirdlek::kAliasCapacity; ++a)
      file += "*ALIAS* \"" + filler(line - 11, seed + 2 + a) + " \"\n";
    file += "10\n";
    for (int r = 0; r < mirdlek::kResponseCapacity; ++r)
      file += template_line(seed + 20 + r) + "\n";
  }
  return file;
}

class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/mirdlek-load-bench-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path_ = name;
    std::string bytes = largest_file();
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    size_ = bytes.size();
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  size_t size() const { return size_; }

 private:
  std::string path_;
  size_t size_;
};

const TempFile& kb_file() {
  static TempFile file;
  return file;
}

double baseline_seconds = 0;  // mean of the baseline run, once it has run

template <size_t N>
size_t stored_bytes(const std::array<mirdlek::Slot, N>& slots) {
  size_t bytes = 0;
  for (const mirdlek::Slot& slot : slots)
    if (slot) bytes += slot->size() + 1;
  return bytes;
}

size_t stored_bytes(const KnowledgeBase& kb) {
  size_t bytes = stored_bytes(kb.greetings) + stored_bytes(kb.nomatches);
  for (const mirdlek::Topic& topic : kb.topics) {
    for (const mirdlek::Slot* slot : {&topic.context, &topic.keyword})
      if (*slot) bytes += (*slot)->size() + 1;
    bytes += stored_bytes(topic.aliases) + stored_bytes(topic.responses);
  }
  return bytes;
}

void BM_BaselineFgets(benchmark::State& state) {
  const TempFile& file = kb_file();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<char*> lines = mirdlek::bench::fgets_and_copy(file.path(), 20000);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
    for (char* line : lines) std::free(line);
    benchmark::DoNotOptimize(lines.data());
  }
  baseline_seconds = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(file.size() * state.iterations()));
}
BENCHMARK(BM_BaselineFgets)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  const TempFile& file = kb_file();
  double total = 0;
  double peak_ratio = 0;
  double stored = 0;
  for (auto _ : state) {
    auto kb = std::make_unique<KnowledgeBase>();
    mirdlek::create_topic_table(*kb);
    long long before = heap_live.load();
    heap_peak = before;
    auto start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(file.path().c_str(), "r");
    auto reader = std::make_unique<mirdlek::KbReader>(in);
    mirdlek::load_greetings(*reader, *kb, 9);
    mirdlek::load_topics(*reader, *kb, 9);
    std::fclose(in);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
    // The reader's own buffer is counted too: it is part of what loading takes.
    double peak = static_cast<double>(heap_peak.load() - before);
    stored = static_cast<double>(stored_bytes(*kb));
    peak_ratio = peak / stored;
    const mirdlek::Topic& last = kb->topics[mirdlek::kTopicCapacity - 1];
    if (kb->topic_count != mirdlek::kTopicCapacity || !last.aliases[9] || !last.responses[9])
      state.SkipWithError("the file was not loaded in step");
  }
  double mean = total / static_cast<double>(state.iterations());
  if (baseline_seconds > 0) state.counters["x_baseline"] = mean / baseline_seconds;
  state.counters["peak_heap_x_stored"] = peak_ratio;
  state.counters["stored_MiB"] = stored / 1048576;
  state.SetBytesProcessed(static_cast<int64_t>(file.size() * state.iterations()));
}
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WcLines(benchmark::State& state) {
  const std::string command = "wc -l < " + kb_file().path() + " > /dev/null";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("wc failed");
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(kb_file().size() * state.iterations()));
}
BENCHMARK(BM_WcLines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  namespace bench = mirdlek::bench;
  auto results = bench::run_benchmarks(argc, argv);
  double load = results.seconds("BM_Load");
  double fgets = results.seconds("BM_BaselineFgets");
  double wc = results.seconds("BM_WcLines");
  double ratio = load / fgets;
  bench::table_row("Load, largest KB: time", bench::format_seconds(load),
                   "fgets " + bench::format_seconds(fgets) + "; wc -l " + bench::format_seconds(wc),
                   ratio, "<= 1.5x fgets", ratio <= 1.5);
  double peak_ratio = results.counter("BM_Load", "peak_heap_x_stored");
  double stored = results.counter("BM_Load", "stored_MiB");
  bench::table_row("Load, largest KB: peak heap",
                   bench::format_number(stored * peak_ratio, "%.2f MiB"),
                   bench::format_number(stored, "%.2f MiB stored"), peak_ratio, "<= 1.3x stored",
                   peak_ratio <= 1.3);
  benchmark::Shutdown();
  return 0;
}
