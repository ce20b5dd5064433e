// Many conversations over one loaded knowledge base: the realistic
// 800-topic file, loaded once, read by 1,000 conversations of 20 questions
// each.
//
// Figures:
// - memory per conversation, all 1,000 alive at once (each paused at its
//   eleventh question): the heap they hold between them, their consoles
//   included, divided by 1,000, plus the progress record each keeps on its
//   stack; no log (goal: 8 KB at most);
// - time per turn with the 1,000 conversations running at once, each on a
//   thread of its own, as a multiple of the same conversations run one at
//   a time (the CPU time of each question, from its first key to the next
//   question's; goal: 1.2 at most); and, for information, the same with
//   all of them taking turns on one core, one question each, where their
//   consoles and progress no longer fit the core's caches;
// - a conversation's start on the loaded knowledge base (up to the
//   greeting) as a fraction of a start that loads the file (goal: 1/100 at
//   most);
// - trace's load of the same file (the tool's reading of it and the phrase
//   index) as a multiple of a plain fgets-and-copy read (goal: 3 at most).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/progress.h"
#include "conversation/run.h"
#include "heap_count.h"
#include "kb/loaded_kb.h"
#include "workdir/knowledge_base_file.h"

namespace {

namespace bench = mirdlek::bench;
using mirdlek::bench::heap_live;

constexpr int kQuestionsEach = 20;
constexpr int kPauseBeforeQuestion = 11;  // where every conversation waits for the others

int conversation_count() {
  return bench::quick_run() ? 40 : 1000;
}

// Keeps the calling thread on one core, so that conversations that take
// turns meet in that core's caches, and none is timed on a core that has
// just woken.
void stay_on_core(int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The core the timing runs on: the one the program started on.
int timing_core() {
  static const int core = sched_getcpu();
  return core;
}

double thread_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Until every conversation has reached it, then all go on.
class Gate {
 public:
  explicit Gate(int expected) : expected_(expected) {}
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return opened_; });
  }
  void wait_for_all() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_ == expected_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    opened_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int expected_;
  int arrived_ = 0;
  bool opened_ = false;
};

// Conversations that take turns, one question each: the one holding the
// baton runs, the others wait. All stay alive the whole time, so each turn
// finds its conversation's progress and console where the others left them.
class Baton {
 public:
  explicit Baton(int count) : alive_(count, true), turns_(count) {
    for (int n = 0; n < count; ++n) turns_[n] = std::make_unique<std::binary_semaphore>(0);
  }
  void start() { turns_[0]->release(); }
  void wait_for_turn(int n) { turns_[n]->acquire(); }
  // Called by the holder only: the next conversation still going takes over.
  void pass_on(int n) {
    if (int next = next_alive(n); next >= 0) turns_[next]->release();
  }
  void leave(int n) {
    alive_[n] = false;
    pass_on(n);
  }

 private:
  int next_alive(int n) const {
    const int count = static_cast<int>(alive_.size());
    for (int step = 1; step <= count; ++step)
      if (alive_[(n + step) % count]) return (n + step) % count;
    return -1;
  }
  std::vector<bool> alive_;  // read and written by the holder alone
  std::vector<std::unique_ptr<std::binary_semaphore>> turns_;
};

// The questions typed from a list made beforehand, so that the keys cost
// the conversation nothing; it never waits and shows nothing. It keeps the
// CPU time of its turns, each from the first key of a question to the
// first key of the next (or the end of the keys). With a gate, it stops
// there before the question numbered kPauseBeforeQuestion; with a baton,
// it hands it on before each question and waits for it to come back.
class ScriptedKeys : public mirdlek::ConsoleBackend {
 public:
  ScriptedKeys(const std::vector<int>& keys, Gate* pause = nullptr, Baton* baton = nullptr,
               int number = 0)
      : keys_(keys), pause_(pause), baton_(baton), number_(number) {}
  // As a display would: what changed is taken, and the record of it cleared.
  void present(mirdlek::Screen& screen) override { screen.take_changes(); }
  mirdlek::Key next_key() override {
    if (at_line_start_) between_questions();
    if (next_ == keys_.size()) return {mirdlek::Key::Kind::End, 0};
    int code = keys_[next_++];
    at_line_start_ = code == mirdlek::kKeyEnter;
    return {mirdlek::Key::Kind::Byte, code};
  }
  void sleep_ms(int) override {}
  mirdlek::LocalTime now() override { return mirdlek::MemoryBackend::default_start(); }

  double turns_cpu_seconds() const { return turns_cpu_; }

 private:
  void between_questions() {
    if (lines_started_ > 0) turns_cpu_ += thread_cpu_seconds() - turn_started_;
    ++lines_started_;
    if (pause_ && lines_started_ == kPauseBeforeQuestion) pause_->arrive_and_wait();
    if (baton_ && lines_started_ > 1) {
      baton_->pass_on(number_);
      baton_->wait_for_turn(number_);
    }
    turn_started_ = thread_cpu_seconds();
  }

  const std::vector<int>& keys_;
  Gate* pause_;
  Baton* baton_;
  int number_;
  size_t next_ = 0;
  bool at_line_start_ = true;
  int lines_started_ = 0;
  double turn_started_ = 0;
  double turns_cpu_ = 0;
};

struct Fixture {
  bench::ScratchDir dir{"conversations"};
  std::string path = dir.file("mirdlek.dat");
  mirdlek::KnowledgeBase kb;
  mirdlek::PhraseIndex phrase_index;
  std::vector<std::vector<int>> keys;  // per conversation

  Fixture() {
    bench::RealisticKb realistic = bench::realistic_kb(conversation_count() * kQuestionsEach);
    bench::write_file(path, realistic.text);
    mirdlek::create_topic_table(kb);
    mirdlek::KnowledgeBaseFile file(path);
    if (!file.open()) std::abort();
    file.load(kb, 9, [] {});
    phrase_index = mirdlek::PhraseIndex(kb);
    keys.resize(conversation_count());
    for (size_t q = 0; q < realistic.questions.size(); ++q) {
      std::vector<int>& typed = keys[q / kQuestionsEach];
      for (char c : realistic.questions[q]) typed.push_back(static_cast<unsigned char>(c));
      typed.push_back(mirdlek::kKeyEnter);
    }
  }

  mirdlek::RunSources shared() const {
    mirdlek::RunSources sources;
    sources.knowledge_base = &kb;
    sources.phrase_index = &phrase_index;
    return sources;
  }
};

const Fixture& fixture() {
  static const Fixture shared;
  return shared;
}

long long held_bytes = 0;  // by the paused conversations, all together

// One conversation; gives the CPU time of its turns.
double converse_once(ScriptedKeys& backend) {
  auto console = std::make_unique<mirdlek::Console>(backend);
  mirdlek::RunSources sources = fixture().shared();
  mirdlek::converse(*console, sources);
  return backend.turns_cpu_seconds();
}

// Times the conversations with the heap left uncounted, so that the
// counters do not stand between the threads.
class HeapUncounted {
 public:
  HeapUncounted() { mirdlek::bench::heap_counting = false; }
  ~HeapUncounted() { mirdlek::bench::heap_counting = true; }
};

void BM_ConversationsOneAtATime(benchmark::State& state) {
  const Fixture& f = fixture();
  HeapUncounted uncounted;
  stay_on_core(timing_core());
  for (auto _ : state) {
    double cpu = 0;
    for (const std::vector<int>& keys : f.keys) {
      ScriptedKeys backend(keys);
      cpu += converse_once(backend);
    }
    state.SetIterationTime(cpu / static_cast<double>(f.keys.size() * kQuestionsEach));
  }
}
BENCHMARK(BM_ConversationsOneAtATime)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);

// Every conversation on a thread of its own, all started together. With
// `pause`, each waits before its eleventh question until all are there;
// with `baton`, they take turns, one question each.
std::vector<double> converse_at_once(Gate* pause, Baton* baton) {
  const Fixture& f = fixture();
  const int count = static_cast<int>(f.keys.size());
  Gate started(count);
  std::vector<double> cpu(count);
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (int n = 0; n < count; ++n)
    threads.emplace_back([&, n] {
      if (baton) stay_on_core(timing_core());
      started.arrive_and_wait();
      ScriptedKeys backend(f.keys[n], pause, baton, n);
      if (baton) baton->wait_for_turn(n);
      cpu[n] = converse_once(backend);
      if (baton) baton->leave(n);
    });
  started.wait_for_all();
  long long before = heap_live.load();
  started.open();
  if (baton) baton->start();
  if (pause) {
    pause->wait_for_all();
    held_bytes = heap_live.load() - before;
    pause->open();
  }
  for (std::thread& thread : threads) thread.join();
  return cpu;
}

double per_turn(const std::vector<double>& cpu) {
  double total = 0;
  for (double seconds : cpu) total += seconds;
  return total / static_cast<double>(cpu.size() * kQuestionsEach);
}

// All alive at once, taking turns on one core: what many conversations cost
// each other through the memory they share and the caches they fill.
void BM_ConversationsAtOnce(benchmark::State& state) {
  HeapUncounted uncounted;
  for (auto _ : state) {
    Baton baton(static_cast<int>(fixture().keys.size()));
    state.SetIterationTime(per_turn(converse_at_once(nullptr, &baton)));
  }
}
BENCHMARK(BM_ConversationsAtOnce)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

// All at once on every core the machine gives them: the same, and what the
// cores themselves share (their caches, the memory bus, and on a busy
// machine each other's time).
void BM_ConversationsInParallel(benchmark::State& state) {
  HeapUncounted uncounted;
  for (auto _ : state) state.SetIterationTime(per_turn(converse_at_once(nullptr, nullptr)));
}
BENCHMARK(BM_ConversationsInParallel)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);

void BM_MemoryAtOnce(benchmark::State& state) {
  const int count = static_cast<int>(fixture().keys.size());
  for (auto _ : state) {
    Gate paused(count);
    converse_at_once(&paused, nullptr);
    state.counters["bytes_per_conversation"] =
        static_cast<double>(held_bytes) / count +
        static_cast<double>(sizeof(mirdlek::ConversationProgress));
    state.counters["heap_per_conversation"] = static_cast<double>(held_bytes) / count;
  }
}
BENCHMARK(BM_MemoryAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ends the conversation as the greeting is about to be given: start-up done.
struct StopWhenReady : mirdlek::ConversationObserver {
  void on_ready(const mirdlek::KnowledgeBase&, const mirdlek::ConversationProgress&) override {
    throw mirdlek::RunEnded{};
  }
};

double start_seconds(mirdlek::RunSources& sources) {
  static const std::vector<int> no_keys;
  ScriptedKeys backend(no_keys, nullptr);
  mirdlek::Console console(backend);
  StopWhenReady stop;
  auto start = std::chrono::steady_clock::now();
  mirdlek::converse(console, sources, &stop);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

void BM_StartOnLoadedKb(benchmark::State& state) {
  mirdlek::RunSources sources = fixture().shared();
  for (auto _ : state) state.SetIterationTime(start_seconds(sources));
}
BENCHMARK(BM_StartOnLoadedKb)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StartLoadingTheFile(benchmark::State& state) {
  for (auto _ : state) {
    mirdlek::KnowledgeBaseFile file(fixture().path);
    mirdlek::RunSources sources;
    sources.loader = &file;
    state.SetIterationTime(start_seconds(sources));
  }
}
BENCHMARK(BM_StartLoadingTheFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// As mirdlek-kb trace reads its file before the conversation: the tool's
// reading of it, then the phrase index. Each iteration drops what it made,
// as the baseline's does, so that both are timed from the same warm heap.
void BM_TraceLoad(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    std::optional<mirdlek::LoadedKb> loaded = mirdlek::load_kb_file(fixture().path, 9, error);
    if (!loaded) {
      state.SkipWithError("the file did not load");
      break;
    }
    const mirdlek::PhraseIndex phrase_index(loaded->kb);
    benchmark::DoNotOptimize(phrase_index);
  }
}
BENCHMARK(BM_TraceLoad)->Unit(benchmark::kMillisecond);

// Each line read with fgets and copied once into an allocation of its own.
void BM_FgetsAndCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<char*> lines = mirdlek::bench::fgets_and_copy(fixture().path);
    for (char* line : lines) std::free(line);
  }
}
BENCHMARK(BM_FgetsAndCopy)->Unit(benchmark::kMillisecond);

// The two parts of trace's load, for the figures' breakdown.
void BM_TraceLoadTablesOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto loaded = mirdlek::load_kb_file(fixture().path, 9, error);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_TraceLoadTablesOnly)->Unit(benchmark::kMillisecond);

void BM_PhraseIndexOnly(benchmark::State& state) {
  for (auto _ : state) {
    const mirdlek::PhraseIndex phrase_index(fixture().kb);
    benchmark::DoNotOptimize(phrase_index);
  }
}
BENCHMARK(BM_PhraseIndexOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto results = bench::run_benchmarks(argc, argv);
  const std::string many = std::to_string(conversation_count()) + " conversations";

  double bytes = results.counter("BM_MemoryAtOnce", "bytes_per_conversation");
  bench::table_row(many + " at once: memory each", bench::format_number(bytes / 1024, "%.2f KB"),
                   "-", NAN, "<= 8 KB", bytes <= 8 * 1024);

  double alone = results.seconds("BM_ConversationsOneAtATime");
  double parallel = results.seconds("BM_ConversationsInParallel");
  bench::table_row(many + " at once, a thread each: time per turn", bench::format_seconds(parallel),
                   "one at a time " + bench::format_seconds(alone), parallel / alone,
                   "<= 1.2x one at a time", parallel / alone <= 1.2);
  double at_once = results.seconds("BM_ConversationsAtOnce");
  bench::table_row(many + " at once, taking turns on one core: time per turn",
                   bench::format_seconds(at_once), "one at a time " + bench::format_seconds(alone),
                   at_once / alone, "(for information)", true);

  double start = results.seconds("BM_StartOnLoadedKb");
  double loading = results.seconds("BM_StartLoadingTheFile");
  bench::table_row("Start on a loaded 800-topic KB", bench::format_seconds(start),
                   "start loading it " + bench::format_seconds(loading), start / loading,
                   "<= 0.01x loading", start / loading <= 0.01);

  double trace = results.seconds("BM_TraceLoad");
  double fgets = results.seconds("BM_FgetsAndCopy");
  bench::table_row("trace's load, 800-topic KB", bench::format_seconds(trace),
                   "fgets and copy " + bench::format_seconds(fgets) + "; of it the phrase index " +
                       bench::format_seconds(results.seconds("BM_PhraseIndexOnly")),
                   trace / fgets, "<= 3x fgets", trace / fgets <= 3);
  benchmark::Shutdown();
  return 0;
}
