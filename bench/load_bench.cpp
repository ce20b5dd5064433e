// Loading the largest knowledge base the tables hold (800 full topics, 50
// greetings, 100 no-match lines, every line near 998 characters), against
// a baseline that reads the same file with fgets and copies each line once;
// `wc -l` on the file is shown as the floor. The heap is counted while
// loading, to set its peak beside the bytes the tables keep.
#include <malloc.h>
#include <spawn.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "bench_support.h"
#include "knowledge/loader.h"
#include "knowledge/tables.h"

// Every allocation of the program, counted by its usable size (what the
// allocator really hands out) while counting is on.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> live_bytes{0};
std::atomic<long> peak_bytes{0};

void* counted_allocation(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    long now = live_bytes += static_cast<long>(malloc_usable_size(block));
    long peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
  }
  return block;
}

void counted_release(void* block) {
  if (!block) return;
  if (counting.load(std::memory_order_relaxed))
    live_bytes -= static_cast<long>(malloc_usable_size(block));
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) {
  return counted_allocation(size);
}
void* operator new[](std::size_t size) {
  return counted_allocation(size);
}
void operator delete(void* block) noexcept {
  counted_release(block);
}
void operator delete[](void* block) noexcept {
  counted_release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  counted_release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  counted_release(block);
}

namespace {

using mirdlek::KnowledgeBase;
using mirdlek::Slot;
namespace bench = mirdlek::bench;

const std::string& largest_path() {
  static bench::ScratchDir dir("load");
  static const std::string path = [] {
    std::string file = dir.file("mirdlek.dat");
    bench::write_file(file, bench::largest_kb());
    return file;
  }();
  return path;
}

void load_file(const std::string& path, KnowledgeBase& kb) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) std::abort();
  mirdlek::KbReader reader(file);
  mirdlek::load_greetings(reader, kb, 9);
  mirdlek::load_topics(reader, kb, 9);
  std::fclose(file);
}

// The bytes the tables hold: each text and its terminator.
long stored_bytes(const KnowledgeBase& kb) {
  long total = 0;
  auto add = [&total](const Slot& slot) {
    if (slot) total += static_cast<long>(slot->size()) + 1;
  };
  for (const auto& topic : kb.topics) {
    add(topic.context);
    add(topic.keyword);
    for (const Slot& alias : topic.aliases) add(alias);
    for (const Slot& response : topic.responses) add(response);
  }
  for (const Slot& greeting : kb.greetings) add(greeting);
  for (const Slot& nomatch : kb.nomatches) add(nomatch);
  return total;
}

void BM_LoadLargest(benchmark::State& state) {
  const std::string& path = largest_path();
  for (auto _ : state) {
    state.PauseTiming();
    auto kb = std::make_unique<KnowledgeBase>();
    mirdlek::create_topic_table(*kb);
    state.ResumeTiming();
    load_file(path, *kb);
    benchmark::DoNotOptimize(kb->topic_count);
    if (kb->topic_count != mirdlek::kTopicCapacity) state.SkipWithError("not every topic loaded");
    state.PauseTiming();
    kb.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadLargest)->Unit(benchmark::kMillisecond);

void BM_FgetsBaseline(benchmark::State& state) {
  const std::string& path = largest_path();
  std::vector<char*> copies;
  copies.reserve(1 << 15);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    char line[mirdlek::kKbLineBuffer];
    while (std::fgets(line, sizeof line, file)) {
      size_t length = std::strlen(line);
      if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
      char* copy = static_cast<char*>(std::malloc(length + 1));
      std::memcpy(copy, line, length + 1);
      copies.push_back(copy);
    }
    std::fclose(file);
    benchmark::DoNotOptimize(copies.data());
    state.PauseTiming();
    for (char* copy : copies) std::free(copy);
    copies.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FgetsBaseline)->Unit(benchmark::kMillisecond);

// The floor: wc -l, the least a program can do with the file (one pass,
// no copy), started as its own process.
double wc_seconds(const std::string& path, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("wc"), const_cast<char*>("-l"),
                    const_cast<char*>(path.c_str()), nullptr};
    double start = bench::now_seconds();
    pid_t pid;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0) return NAN;
    waitpid(pid, nullptr, 0);
    times.push_back(bench::now_seconds() - start);
    posix_spawn_file_actions_destroy(&actions);
  }
  return *std::min_element(times.begin(), times.end());
}

// Peak heap while loading, over what the tables keep afterwards. The topic
// table is created first: its records exist before loading starts.
void report_memory() {
  auto kb = std::make_unique<KnowledgeBase>();
  mirdlek::create_topic_table(*kb);
  live_bytes = 0;
  peak_bytes = 0;
  counting = true;
  load_file(largest_path(), *kb);
  counting = false;
  double peak = static_cast<double>(peak_bytes.load());
  double stored = static_cast<double>(stored_bytes(*kb));
  double ratio = peak / stored;
  bench::table_row("Load, largest KB: peak heap", bench::format_number(peak / 1048576, "%.2f MiB"),
                   bench::format_number(stored / 1048576, "%.2f MiB stored"), ratio,
                   "<= 1.3x stored", ratio <= 1.3);
}

}  // namespace

int main(int argc, char** argv) {
  auto results = bench::run_benchmarks(argc, argv);
  double load = results.seconds("BM_LoadLargest");
  double fgets = results.seconds("BM_FgetsBaseline");
  double wc = wc_seconds(largest_path(), bench::quick_run() ? 1 : 5);
  double ratio = load / fgets;
  bench::table_row("Load, largest KB: time", bench::format_seconds(load),
                   "fgets " + bench::format_seconds(fgets) + "; wc -l " + bench::format_seconds(wc),
                   ratio, "<= 1.5x fgets", ratio <= 1.5);
  report_memory();
  benchmark::Shutdown();
  return 0;
}
