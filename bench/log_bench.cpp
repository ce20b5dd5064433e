// `mirdlek-kb log` on a large log: 10,000 conversations of ten questions
// (about 210,000 entries) against the realistic 800-topic knowledge base,
// written by the engine itself through the program's own log writer, the
// runs starting at every hour of the day.
//
// Figures:
// - the report's time as a multiple of the baseline's: reading the same
//   bytes line by line with fgets, picking out the questions, and replaying
//   each run's questions through the engine once (goal: 2 at most);
// - the heap the report holds once it has read a log of four times as many
//   conversations, asked from the same 2,000 different questions, as a
//   multiple of what it holds for the log of 1x (goal: 1.5 at most): its
//   memory follows the different questions, not the log's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_backend.h"
#include "conversation/run.h"
#include "conversation/topic_matching.h"
#include "conversation_tests.h"
#include "kb/loaded_kb.h"
#include "log_reader.h"
#include "log_report.h"
#include "workdir/log_file.h"

namespace {

namespace bench = mirdlek::bench;

constexpr int kQuestionsPerConversation = 10;
constexpr int kDifferentQuestions = 2000;

int conversation_count() {
  return bench::quick_run() ? 200 : 10000;
}

const bench::RealisticKb& realistic() {
  static const bench::RealisticKb kb = bench::realistic_kb(kDifferentQuestions);
  return kb;
}

// The start of conversation `index`: one day, every hour in turn.
mirdlek::LocalTime start_of(int index) {
  mirdlek::LocalTime start = mirdlek::MemoryBackend::default_start();
  start.time.hour = static_cast<uint8_t>(index % 24);
  start.time.minute = static_cast<uint8_t>(index % 60);
  return start;
}

// Runs one conversation through the engine with the real log writer.
void log_conversation(const mirdlek::LoadedKb& loaded, const mirdlek::PhraseIndex& phrase_index,
                      const std::vector<std::string>& questions,
                      mirdlek::LocalTime start, const std::string& log_path) {
  mirdlek::MemoryBackend backend(start);
  for (const std::string& question : questions) {
    backend.push_keys(question);
    backend.push_key(mirdlek::kKeyEnter);
  }
  mirdlek::Console console(backend);
  mirdlek::LogFile log(log_path);
  mirdlek::RunSources sources;
  sources.knowledge_base = &loaded.kb;
  sources.phrase_index = &phrase_index;
  sources.log = &log;
  mirdlek::converse(console, sources);
}

// A log of `conversations` runs, written once per size.
const std::string& log_file(int conversations) {
  static std::map<int, std::string> paths;
  static bench::ScratchDir folder("log");
  std::string& path = paths[conversations];
  if (!path.empty()) return path;
  path = folder.path() + "/mirdlek" + std::to_string(conversations) + ".log";
  std::map<int, mirdlek::LoadedKb> by_hour;
  std::map<int, std::unique_ptr<mirdlek::PhraseIndex>> index_by_hour;
  std::mt19937 rng(20240307);
  const auto& questions = realistic().questions;
  for (int c = 0; c < conversations; ++c) {
    mirdlek::LocalTime start = start_of(c);
    auto loaded = by_hour.find(start.time.hour);
    if (loaded == by_hour.end())
      loaded =
          by_hour
              .emplace(start.time.hour, mirdlek::load_kb_bytes(realistic().text, start.time.hour))
              .first;
    std::vector<std::string> asked;
    for (int q = 0; q < kQuestionsPerConversation; ++q)
      asked.push_back(questions[rng() % questions.size()]);
    std::unique_ptr<mirdlek::PhraseIndex>& index = index_by_hour[start.time.hour];
    if (!index) index = std::make_unique<mirdlek::PhraseIndex>(loaded->second.kb);
    log_conversation(loaded->second, *index, asked, start, path);
  }
  return path;
}

mirdlek::LogReport report_on(const std::string& path) {
  mirdlek::LogReport report("realistic.dat", realistic().text);
  mirdlek::LogInput file;
  std::string error;
  if (!file.open(path, error)) std::abort();
  std::istream in(&file);
  report.read_log(in, "mirdlek.log");
  return report;
}

void BM_LogReport(benchmark::State& state) {
  const std::string& path = log_file(conversation_count());
  double reading = 0, writing = 0;
  for (auto _ : state) {
    double start = bench::now_seconds();
    mirdlek::LogReport report = report_on(path);
    double read = bench::now_seconds();
    benchmark::DoNotOptimize(report.text());
    reading = read - start;
    writing = bench::now_seconds() - read;
  }
  // Where the time goes: reading and replaying, then writing the report.
  state.counters["read_s"] = reading;
  state.counters["text_s"] = writing;
}
BENCHMARK(BM_LogReport)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same bytes read with fgets, each run's questions replayed through the
// engine once.
void BM_LogBaseline(benchmark::State& state) {
  const std::string& path = log_file(conversation_count());
  mirdlek::LoadedKb loaded = mirdlek::load_kb_bytes(realistic().text, 9);
  const std::string question_prefix = "Question> ";
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) std::abort();
    char line[16384];
    std::vector<std::string> run;
    size_t turns = 0;
    auto replay = [&] {
      if (run.empty()) return;
      turns +=
          mirdlek::converse_questions(loaded, run, mirdlek::MemoryBackend::default_start()).size();
      run.clear();
    };
    while (std::fgets(line, sizeof line, file)) {
      std::string_view text(line);
      if (text.starts_with("DATE: ")) replay();
      // The question, without the blank the cycle appended and the CR LF.
      if (text.starts_with(question_prefix) && text.ends_with(" \r\n")) {
        text.remove_prefix(question_prefix.size());
        text.remove_suffix(3);
        run.emplace_back(text);
      }
    }
    replay();
    std::fclose(file);
    benchmark::DoNotOptimize(turns);
  }
}
BENCHMARK(BM_LogBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap the report holds once it has read the log.
double held_after_reading(int conversations) {
  const std::string& path = log_file(conversations);
  malloc_trim(0);
  size_t before = heap_in_use();
  mirdlek::LogReport report = report_on(path);
  return static_cast<double>(heap_in_use() - before);
}

void BM_LogHeldMemory(benchmark::State& state) {
  int small = conversation_count() / 4;
  double one = 0, four = 0;
  for (auto _ : state) {
    one = held_after_reading(small);
    four = held_after_reading(4 * small);
  }
  state.counters["one"] = one;
  state.counters["four"] = four;
}
BENCHMARK(BM_LogHeldMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto results = bench::run_benchmarks(argc, argv);
  double report = results.seconds("BM_LogReport");
  double baseline = results.seconds("BM_LogBaseline");
  bench::table_row("mirdlek-kb log, 10,000 conversations, 800 topics",
                   bench::format_seconds(report),
                   "fgets + replay " + bench::format_seconds(baseline), report / baseline, "<= 2x",
                   report / baseline <= 2);
  double one = results.counter("BM_LogHeldMemory", "one");
  double four = results.counter("BM_LogHeldMemory", "four");
  bench::table_row(
      "mirdlek-kb log heap, 4x the conversations", bench::format_number(four / 1e6) + " MB",
      "1x " + bench::format_number(one / 1e6) + " MB", four / one, "<= 1.5x", four / one <= 1.5);
  benchmark::Shutdown();
  return 0;
}
