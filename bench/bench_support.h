// What the benchmarks share: the generated knowledge bases, scratch
// folders, a reporter that keeps each benchmark's time for the figures, the
// row format of the summary table, and a pseudo-terminal to run the built
// program in.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace mirdlek::bench {

// ---------------------------------------------------------------- clocks

inline double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// True when the smoke test asks for the shortest runs that still exercise
// every path; the figures are then not meant to be judged.
inline bool quick_run() {
  const char* quick = std::getenv("MIRDLEK_BENCH_QUICK");
  return quick && *quick && std::strcmp(quick, "0") != 0;
}

// ---------------------------------------------------------------- files

inline std::string program_path() {
  const char* from_env = std::getenv("MIRDLEK");
  return from_env && *from_env ? from_env : MIRDLEK_PROGRAM;
}

inline std::string source_dir() {
  return MIRDLEK_SOURCE_DIR;
}

// A fresh folder under the system's temporary folder, removed at exit.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("mirdlek-bench-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs fn with the working directory set to dir, then goes back.
template <typename Fn>
void in_directory(const std::string& dir, Fn fn) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  fn();
  std::filesystem::current_path(previous);
}

// ---------------------------------------------------------------- knowledge bases

inline std::string random_letters(std::mt19937& rng, int length) {
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::string word(static_cast<size_t>(length), ' ');
  for (char& c : word) c = static_cast<char>(letter(rng));
  return word;
}

// Words of two to nine small letters between blanks, as prose looks to the
// word wrap: exactly `length` characters.
inline std::string prose(std::mt19937& rng, int length) {
  static const char* const kWords[] = {
      "the",     "printer", "cable",  "is",   "switched", "on",   "check", "that", "your",
      "screen",  "shows",   "a",      "disk", "error",    "when", "you",   "save", "files",
      "program", "memory",  "mouse",  "and",  "keyboard", "try",  "again", "then", "restart",
      "network", "power",   "socket", "it",   "may",      "help", "to",    "read", "manual"};
  std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
  std::string text;
  while (static_cast<int>(text.size()) < length) {
    if (!text.empty()) text += ' ';
    text += kWords[pick(rng)];
  }
  text.resize(static_cast<size_t>(length));
  if (text.back() == ' ') text.back() = '.';
  return text;
}

// The largest knowledge base the tables hold: every greeting, no-match,
// context, keyword, alias and response line there is room for, each near
// the 998 characters one read takes (a line feed included).
inline std::string largest_kb() {
  std::mt19937 rng(20240307);
  std::uniform_int_distribution<int> near_limit(988, 997);  // 997 and its line feed: one read
  std::string kb;
  kb.reserve(20 << 20);
  auto line = [&kb](const std::string& text) { kb.append(text).append("\n"); };
  line("50");
  for (int i = 0; i < 50; ++i) line(prose(rng, near_limit(rng)));
  line("NOMATCH");
  line("100");
  for (int i = 0; i < 100; ++i) line(prose(rng, near_limit(rng)));
  for (int topic = 0; topic < 800; ++topic) {
    line(prose(rng, near_limit(rng)));           // context
    line(random_letters(rng, near_limit(rng)));  // keyword
    for (int a = 0; a < 10; ++a)                 // aliases
      line("*ALIAS* " + random_letters(rng, near_limit(rng) - 8));
    line("10");
    for (int r = 0; r < 10; ++r) line(prose(rng, near_limit(rng)));
  }
  return kb;
}

// A knowledge base as an author writes one, and the questions to ask it.
struct RealisticKb {
  std::string text;
  std::vector<std::string> questions;  // as typed: small letters, punctuation
};

// 800 topics (or as many as asked) with short keywords, zero to three
// aliases, three responses of 60 to 200 characters with a reply token now
// and then, and a context on every tenth topic (the first response of the
// topic before it). Each question holds one topic's keyword amid other
// words, so the scan stops at that topic or earlier; every eighth question
// matches nothing.
inline RealisticKb realistic_kb(int question_count, int topic_count = 800) {
  std::mt19937 rng(7031994);
  std::uniform_int_distribution<int> reply_length(60, 200);
  std::vector<std::string> keywords;
  RealisticKb kb;
  std::string& out = kb.text;
  auto line = [&out](const std::string& text) { out.append(text).append("\n"); };
  line("; generated for the benchmarks");
  line("2");
  line("Good *timeofday*. What can I do for you?");
  line("Hello. Tell me what your computer is up to.");
  line("NOMATCH");
  line("100");
  for (int i = 0; i < 100; ++i) line(prose(rng, reply_length(rng)));
  std::string previous_first_response;
  static const char* const kTokens[] = {" About *keyword*:", " You said *rest*.", " *USER*,",
                                        " Then *next* it is."};
  for (int topic = 0; topic < topic_count; ++topic) {
    line(topic % 10 == 9 ? previous_first_response : "");
    std::string keyword = " " + random_letters(rng, 4 + static_cast<int>(rng() % 5)) + " ";
    keywords.push_back(keyword);
    line("\"" + keyword + "\"");
    for (unsigned a = 0; a < rng() % 4; ++a) line("*ALIAS* " + random_letters(rng, 6));
    line("; a comment among the attributes");
    line("3");
    for (int r = 0; r < 3; ++r) {
      std::string response = prose(rng, reply_length(rng));
      if (rng() % 3 == 0) response += kTokens[rng() % std::size(kTokens)];
      if (r == 0) previous_first_response = response;
      line(response);
    }
  }
  for (int q = 0; q < question_count; ++q) {
    std::string question = "well, " + prose(rng, 12 + static_cast<int>(rng() % 20));
    if (q % 8 != 7) {
      std::string keyword = keywords[rng() % keywords.size()];
      for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      question += keyword + prose(rng, 5 + static_cast<int>(rng() % 15)) + "?";
    } else {
      question += " or so?";
    }
    kb.questions.push_back(question.substr(0, 70));
  }
  return kb;
}

// A small help desk whose replies are prose long enough to wrap and scroll:
// topic i answers the keyword WORDi with replies of 90 to 200 characters.
struct ConversationKb {
  std::string text;
  std::vector<std::string> questions;
};

// A short greeting keeps the quickest runs short.
inline ConversationKb conversation_kb(int question_count, bool short_greeting = false) {
  std::mt19937 rng(1994);
  std::uniform_int_distribution<int> reply_length(90, 200);
  ConversationKb kb;
  auto line = [&kb](const std::string& text) { kb.text.append(text).append("\n"); };
  line("1");
  line(short_greeting ? "Hello."
                      : "Hello. I am the help desk. What seems to be the trouble today?");
  line("NOMATCH");
  line("1");
  line("I am not sure I follow you.");
  int topics = std::max(question_count, 1);
  for (int topic = 0; topic < topics; ++topic) {
    line("");
    line("WORD" + std::to_string(topic));
    line("1");
    line(prose(rng, reply_length(rng)));
  }
  for (int q = 0; q < question_count; ++q)
    kb.questions.push_back("my word" + std::to_string(q) + " " + prose(rng, 20));
  return kb;
}

// The bundled example, read once.
inline const std::string& example_text() {
  static const std::string text = read_file(source_dir() + "/examples/mirdlek.dat");
  return text;
}

// The 800-topic realistic file, made once.
inline const std::string& realistic_text() {
  static const std::string text = realistic_kb(0).text;
  return text;
}

// ---------------------------------------------------------------- results

// Keeps the measured time per iteration (seconds) and the counters of every
// benchmark that ran, for the figures computed after the run.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double seconds = NAN;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      Result& result = results_[run.run_name.function_name];
      result.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // NaN when the benchmark did not run (filtered out, or it failed).
  double seconds(const std::string& name) const {
    auto found = results_.find(name);
    return found == results_.end() ? NAN : found->second.seconds;
  }
  double counter(const std::string& name, const std::string& counter) const {
    auto found = results_.find(name);
    if (found == results_.end()) return NAN;
    auto value = found->second.counters.find(counter);
    return value == found->second.counters.end() ? NAN : value->second;
  }

 private:
  std::map<std::string, Result> results_;
};

inline std::string format_seconds(double seconds) {
  char text[32];
  if (std::isnan(seconds)) return "-";
  if (seconds < 1e-6)
    std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  else if (seconds < 1)
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

inline std::string format_number(double value, const char* format = "%.2f") {
  if (std::isnan(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One row of the summary table: a tab-separated line appended to the file
// named by MIRDLEK_BENCH_TABLE (scripts/run-bench collects them), or printed
// when it is unset. A figure that could not be measured (its benchmark
// failed, or was filtered out) is written with "skipped" and the reason in
// place of its verdict.
inline void table_row(const std::string& figure, const std::string& value,
                      const std::string& baseline, double ratio, const std::string& goal, bool met,
                      const std::string& skipped = "") {
  std::string reason = skipped;
  if (reason.empty() && (value == "-" || value.rfind("- ", 0) == 0)) reason = "not run";
  std::string verdict = reason.empty() ? (met ? "yes" : "NO") : "skipped: " + reason;
  std::string row = figure + "\t" + value + "\t" + baseline + "\t" +
                    (std::isnan(ratio) ? std::string("-") : format_number(ratio, "%.3f")) + "\t" +
                    goal + "\t" + verdict + "\n";
  const char* table = std::getenv("MIRDLEK_BENCH_TABLE");
  if (table && *table) {
    std::ofstream(table, std::ios::app) << row;
  } else {
    std::fputs(row.c_str(), stdout);
  }
}

// Runs the registered benchmarks through the keeping reporter.
inline KeepingReporter run_benchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter;
}

// ---------------------------------------------------------------- the program in a terminal

// The variables that faketime itself would set, for a program started
// without its wrapper; empty when faketime is not installed.
inline std::vector<std::string> faketime_environment(const std::string& spec) {
  std::vector<std::string> variables;
  std::string command = "faketime -f '" + spec + "' env 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return variables;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string variable(line);
    if (!variable.empty() && variable.back() == '\n') variable.pop_back();
    bool wanted = variable.rfind("LD_PRELOAD=", 0) == 0 || variable.rfind("FAKETIME", 0) == 0;
    if (wanted && variable.rfind("FAKETIME_SHARED=", 0) != 0) variables.push_back(variable);
  }
  pclose(pipe);
  return variables;
}

// The built program on the slave side of an 80x25 pseudo-terminal, started
// in `dir`. Everything it writes is kept in `output`, with the time each
// piece arrived.
class TerminalRun {
 public:
  TerminalRun(const std::string& dir, const std::vector<std::string>& extra_environment = {}) {
    winsize size = {};
    size.ws_col = 80;
    size.ws_row = 25;
    started_ = now_seconds();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm", 1);
      setenv("TZ", "UTC", 1);
      for (const std::string& variable : extra_environment) putenv(strdup(variable.c_str()));
      std::string program = program_path();
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  double started() const { return started_; }
  const std::string& output() const { return output_; }

  // Reads until `text` appears at or after `from` in the output; gives the
  // time of the read that completed it and the position just past it, or
  // a negative time when the program ended or `timeout` seconds passed.
  double wait_for(const std::string& text, size_t from, double timeout, size_t* past = nullptr) {
    double deadline = now_seconds() + timeout;
    for (;;) {
      size_t found = output_.find(text, from);
      if (found != std::string::npos) {
        if (past) *past = found + text.size();
        return last_read_;
      }
      if (!read_some(deadline)) return -1;
    }
  }

  // Reads until at least `count` bytes follow position `from`.
  double wait_for_bytes(size_t from, size_t count, double timeout) {
    double deadline = now_seconds() + timeout;
    while (output_.size() < from + count)
      if (!read_some(deadline)) return -1;
    return last_read_;
  }

  void type(const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
      ssize_t n = write(master_, keys.data() + done, keys.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Reads what the program writes until it ends; gives its exit status
  // and, through `usage`, the processor time it took.
  int wait_exit(double timeout, rusage* usage = nullptr) {
    double deadline = now_seconds() + timeout;
    while (read_some(deadline)) {
    }
    int status = 0;
    rusage ignored;
    for (;;) {
      pid_t done = wait4(pid_, &status, WNOHANG, usage ? usage : &ignored);
      if (done == pid_) break;
      if (now_seconds() > deadline) {
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, usage ? usage : &ignored);
        break;
      }
      timespec pause = {0, 5000000};
      nanosleep(&pause, nullptr);
    }
    ended_ = now_seconds();
    reaped_ = true;
    return status;
  }
  double ended() const { return ended_; }

  void stop() {
    kill(pid_, SIGTERM);
    wait_exit(5);
  }

 private:
  // One read of what the program wrote; false at its end or the deadline.
  bool read_some(double deadline) {
    double left = deadline - now_seconds();
    if (left <= 0) return false;
    pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left * 1000) + 1) <= 0) return false;
    char bytes[65536];
    ssize_t got = read(master_, bytes, sizeof bytes);
    if (got <= 0) return false;  // EIO: the program has closed the terminal
    last_read_ = now_seconds();
    output_.append(bytes, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  double started_ = 0, ended_ = 0, last_read_ = 0;
  std::string output_;
};

// The plain read that the loaders are measured against: each line read
// with fgets into a 1000-character buffer and copied once into an
// allocation of its own. The caller frees the copies.
inline std::vector<char*> fgets_and_copy(const std::string& path, size_t expected_lines = 0) {
  std::vector<char*> lines;
  lines.reserve(expected_lines);
  std::FILE* in = std::fopen(path.c_str(), "r");
  char buffer[1000];
  while (std::fgets(buffer, sizeof buffer - 1, in)) {
    size_t length = std::strlen(buffer);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, buffer, length + 1);
    lines.push_back(copy);
  }
  std::fclose(in);
  return lines;
}

}  // namespace mirdlek::bench
