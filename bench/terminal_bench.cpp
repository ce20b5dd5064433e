// The built program in a real terminal (a pseudo-terminal of 80x25):
//
// - start-up: from the fork to the first byte after the greeting's
//   "EXPERT>" prompt, with the example knowledge base and with the largest
//   one (set beside that file's load time in a fresh process);
// - output: the bytes the terminal receives over a conversation of 24
//   questions, per character typed (the user's keys and the replies'
//   characters), under faketime's clock so the waits run twenty times faster;
// - pace: a conversation of about 1000 typed reply characters at the real
//   pace, its wall time against the sum of the waits the program asks for,
//   and its processor time. The sum of the waits comes from replaying the
//   same keys in-process on the in-memory console, whose clock moves by
//   exactly each wait: the program's random draws start from a fixed seed,
//   so the replay types the same typos and pauses. The knowledge base holds
//   no *DELAY* and no *TIME*, the only things that read the wall clock.
//
// MIRDLEK_BENCH_PACE=short runs the pace figure on two questions (about 40
// seconds) instead of seven (about 100 seconds).
#include <numeric>

#include "bench_support.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/run.h"
#include "knowledge/loader.h"
#include "workdir/working_folder.h"

namespace {

namespace bench = mirdlek::bench;

// The clock of the end-to-end tests: a fixed start, running twenty times faster.
constexpr const char* kFaketime = "@2024-03-07 09:05:00 x20";

// Seconds from the fork to the first byte after the greeting prompt.
double startup_seconds(const std::string& dir) {
  bench::TerminalRun run(dir);
  size_t past = 0;
  if (run.wait_for("EXPERT>", 0, 20, &past) < 0) return NAN;
  double first = run.wait_for_bytes(past, 1, 20);
  run.stop();
  return first < 0 ? NAN : first - run.started();
}

void measure_startup(benchmark::State& state, const std::string& kb_text, int runs) {
  bench::ScratchDir dir("startup");
  bench::write_file(dir.file("mirdlek.dat"), kb_text);
  for (auto _ : state) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(startup_seconds(dir.path()));
    double typical = bench::median(times);
    if (std::isnan(typical)) {
      state.SkipWithError("the greeting never came");
      break;
    }
    state.SetIterationTime(typical);
  }
}

void BM_StartupExample(benchmark::State& state) {
  measure_startup(state, bench::read_file(bench::source_dir() + "/examples/mirdlek.dat"),
                  bench::quick_run() ? 2 : 21);
}
BENCHMARK(BM_StartupExample)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartupLargest(benchmark::State& state) {
  measure_startup(state, bench::largest_kb(), bench::quick_run() ? 1 : 7);
}
BENCHMARK(BM_StartupLargest)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The loader alone on the largest file, as the program meets it: in a
// process of its own, whose heap is fresh, so that every page the tables
// take is a first touch, as it is at start-up. (In a process that has
// loaded before, the freed pages are reused and loading takes about a third
// of that; load_bench times that case against its baseline.)
double load_in_fresh_process(const std::string& path) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = "'" + self + "' --load-only '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  double seconds = NAN;
  if (!child) return seconds;
  if (std::fscanf(child, "%lf", &seconds) != 1) seconds = NAN;
  pclose(child);
  return seconds;
}

int load_only(const char* path) {
  auto kb = std::make_unique<mirdlek::KnowledgeBase>();
  mirdlek::create_topic_table(*kb);
  double start = bench::now_seconds();
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 1;
  mirdlek::KbReader reader(file);
  mirdlek::load_greetings(reader, *kb, 9);
  mirdlek::load_topics(reader, *kb, 9);
  std::fclose(file);
  std::printf("%.9f\n", bench::now_seconds() - start);
  std::fflush(stdout);
  _exit(0);  // the tables are not taken down: the program does not either before its greeting
}

void BM_LoadLargestFresh(benchmark::State& state) {
  bench::ScratchDir dir("load");
  std::string path = dir.file("mirdlek.dat");
  bench::write_file(path, bench::largest_kb());
  for (auto _ : state) {
    std::vector<double> times;
    for (int i = 0; i < (bench::quick_run() ? 1 : 7); ++i)
      times.push_back(load_in_fresh_process(path));
    double typical = bench::median(times);
    if (std::isnan(typical)) {
      state.SkipWithError("the loading process failed");
      break;
    }
    state.SetIterationTime(typical);
  }
}
BENCHMARK(BM_LoadLargestFresh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- conversations

struct ConversationRun {
  std::string output;  // every byte the terminal received
  double wall = 0;     // seconds from the fork to the program's end
  double cpu = 0;      // its user and system time
  long keys = 0;       // characters typed by the user, Enter aside
};

// Types each question once its prompt is shown, then "bye", and reads the
// terminal until the program ends.
ConversationRun converse(const std::string& dir, const std::vector<std::string>& questions,
                         const std::vector<std::string>& environment, double timeout) {
  bench::TerminalRun run(dir, environment);
  ConversationRun result;
  size_t position = 0;
  auto ask = [&](const std::string& line) {
    if (run.wait_for("Question?", position, timeout, &position) < 0) return false;
    run.type(line + "\r");
    result.keys += static_cast<long>(line.size());
    return true;
  };
  bool answered = true;
  for (const std::string& question : questions) answered = answered && ask(question);
  if (answered) ask("bye");
  rusage usage = {};
  run.wait_exit(timeout, &usage);
  result.output = run.output();
  result.wall = run.ended() - run.started();
  result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return result;
}

// The characters the replies typed out: the printable ones of every reply
// entry in the log (each entry is one line here: the replies hold no line
// break of their own).
long reply_characters(const std::string& log) {
  long count = 0;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("EXPERT> ", 0) != 0) continue;
    for (size_t i = 8; i < line.size(); ++i)
      if (static_cast<unsigned char>(line[i]) >= 32 && line[i] != 127) ++count;
  }
  return count;
}

void BM_TerminalOutput(benchmark::State& state) {
  auto kb = bench::conversation_kb(bench::quick_run() ? 3 : 24);
  auto faketime = bench::faketime_environment(kFaketime);
  if (faketime.empty()) {
    state.SkipWithError("faketime is not installed");
    return;
  }
  for (auto _ : state) {
    bench::ScratchDir dir("output");
    bench::write_file(dir.file("mirdlek.dat"), kb.text);
    ConversationRun run = converse(dir.path(), kb.questions, faketime, 120);
    long typed = run.keys + reply_characters(bench::read_file(dir.file("mirdlek.log")));
    state.SetIterationTime(run.wall);
    state.counters["bytes"] = static_cast<double>(run.output.size());
    state.counters["typed"] = static_cast<double>(typed);
    state.counters["turns"] = static_cast<double>(kb.questions.size() + 1);
  }
}
BENCHMARK(BM_TerminalOutput)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The waits the program asks for over the same conversation: replayed on
// the in-memory console, whose clock advances by each wait and nothing else.
double waits_in_replay(const std::string& kb_text, const std::vector<std::string>& questions) {
  bench::ScratchDir dir("replay");
  bench::write_file(dir.file("mirdlek.dat"), kb_text);
  mirdlek::MemoryBackend backend;
  for (const std::string& question : questions) backend.push_keys(question + "\r");
  backend.push_keys("bye\r");
  mirdlek::Console console(backend);
  bench::in_directory(dir.path(), [&console] {
    mirdlek::WorkingFolder folder;
    mirdlek::RunSources sources = folder.sources();
    mirdlek::converse(console, sources);
  });
  return static_cast<double>(backend.elapsed_ms()) / 1000;
}

void BM_Pace(benchmark::State& state) {
  const char* pace = std::getenv("MIRDLEK_BENCH_PACE");
  bool short_pace = pace && std::string(pace) == "short";
  auto kb = bench::quick_run() ? bench::conversation_kb(0, true)
                               : bench::conversation_kb(short_pace ? 2 : 7);
  for (auto _ : state) {
    bench::ScratchDir dir("pace");
    bench::write_file(dir.file("mirdlek.dat"), kb.text);
    ConversationRun run = converse(dir.path(), kb.questions, {}, 600);
    double waits = waits_in_replay(kb.text, kb.questions);
    state.SetIterationTime(run.wall);
    state.counters["waits_s"] = waits;
    state.counters["cpu_s"] = run.cpu;
    state.counters["typed"] =
        static_cast<double>(reply_characters(bench::read_file(dir.file("mirdlek.log"))));
  }
}
BENCHMARK(BM_Pace)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void report(const bench::KeepingReporter& results) {
  double example = results.seconds("BM_StartupExample");
  bench::table_row("Start-up to greeting, example KB", bench::format_seconds(example), "-", NAN,
                   "<= 20 ms", example <= 20e-3);

  double largest = results.seconds("BM_StartupLargest");
  double load = results.seconds("BM_LoadLargestFresh");
  double ratio = largest / load;
  bench::table_row("Start-up to greeting, largest KB", bench::format_seconds(largest),
                   "load in a fresh process " + bench::format_seconds(load), ratio, "<= 3x load",
                   ratio <= 3);

  double bytes = results.counter("BM_TerminalOutput", "bytes");
  double typed = results.counter("BM_TerminalOutput", "typed");
  double turns = results.counter("BM_TerminalOutput", "turns");
  double per_char = bytes / typed;
  bench::table_row(
      "Terminal bytes per typed character, " + bench::format_number(turns, "%.0f") + " turns",
      bench::format_number(per_char, "%.3f") + " (" + bench::format_number(bytes, "%.0f") + " B)",
      "minimum 1 (" + bench::format_number(typed, "%.0f") + " chars)", per_char, "<= 1.5",
      per_char <= 1.5,
      std::isnan(bytes) && bench::faketime_environment(kFaketime).empty() ? "no faketime" : "");

  double wall = results.seconds("BM_Pace");
  double waits = results.counter("BM_Pace", "waits_s");
  double cpu = results.counter("BM_Pace", "cpu_s");
  double pace_typed = results.counter("BM_Pace", "typed");
  std::string chars = bench::format_number(pace_typed, "%.0f") + " chars";
  double pace_ratio = wall / waits;
  bench::table_row("Pace: wall time over the waits, " + chars, bench::format_seconds(wall),
                   "waits " + bench::format_seconds(waits), pace_ratio, "<= 1.02x waits",
                   pace_ratio <= 1.02 && pace_ratio >= 0.98);
  double cpu_share = cpu / wall;
  bench::table_row("Pace: CPU time over wall time, " + chars, bench::format_seconds(cpu),
                   "wall " + bench::format_seconds(wall), cpu_share, "<= 0.01x wall",
                   cpu_share <= 0.01);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-only") return load_only(argv[2]);
  auto results = bench::run_benchmarks(argc, argv);
  report(results);
  benchmark::Shutdown();
  return 0;
}
