// `graph` on arbitrary knowledge bases: the loader, then the DOT writer.
// Every graph written must be one that Graphviz reads: each is handed to
// one `dot -Tcanon` that runs for the whole session and reads the graphs
// one after another, each followed by an empty graph of a name of its own;
// dot stops at the first graph it cannot parse, so the empty graph's coming
// back shows that the graph before it parsed. dot may stop for reasons of
// its own, though: it frees some clusters twice in a stream of graphs, and
// the layout it makes even to write a graph back fails on some long labels
// ("triangulation failed"). So a graph it stops at is read again, alone, by
// Graphviz's `nop`, which reads it with the same parser and lays nothing
// out, and the session's dot is started afresh. dot lays each graph out even
// to write it back, in a time that grows far faster than the graph, so a
// graph of more than kEdgesForDot edges goes to Graphviz's `nop` instead,
// which reads it with the same parser and lays nothing out. The DOT goes to
// a terminal as well, so no byte of the knowledge base may reach it as a
// control character.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "graph.h"
#include "kb/loaded_kb.h"

namespace {

using mirdlek::fuzz::check;
using mirdlek::fuzz::check_shown;

// How long Graphviz may take over one graph before the session counts it hung.
constexpr int kDotWaitMs = 20000;
// The largest graph dot lays out in a moment.
constexpr size_t kEdgesForDot = 100;

// Runs a Graphviz program with its standard input and output on pipes:
// `option` is one argument for it, or null.
pid_t start_graphviz(const char* program, const char* option, int& input, int& output) {
  int to_program[2], from_program[2];
  check(pipe(to_program) == 0 && pipe(from_program) == 0);
  pid_t pid = fork();
  check(pid >= 0);
  if (pid == 0) {
    dup2(to_program[0], STDIN_FILENO);
    dup2(from_program[1], STDOUT_FILENO);
    for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) close(fd);
    execlp(program, program, option, static_cast<char*>(nullptr));
    std::fprintf(stderr, "graph_fuzzer: cannot run %s (Debian's graphviz)\n", program);
    _exit(127);
  }
  close(to_program[0]);
  close(from_program[1]);
  input = to_program[1];
  output = from_program[0];
  return pid;
}

// Writes `sent` to `input` while reading `output`, so that neither side
// waits for the other, until `done` says what was read is enough or the
// output ends; gives whether `done` was met.
template <typename Done>
bool exchange(int input, int output, const std::string& sent, std::string& received, Done done) {
  size_t written = 0;
  for (;;) {
    if (done(received)) return true;
    if (written == sent.size() && input >= 0) {
      close(input);
      input = -1;
    }
    pollfd ready[2] = {{output, POLLIN, 0}, {input, POLLOUT, 0}};
    if (poll(ready, input >= 0 ? 2 : 1, kDotWaitMs) <= 0) return false;
    if (ready[0].revents) {
      char buffer[65536];
      ssize_t got = read(output, buffer, sizeof buffer);
      if (got <= 0) return done(received);
      received.append(buffer, static_cast<size_t>(got));
      // Only the end of what it writes is looked at.
      if (received.size() > 2 * sizeof buffer) received.erase(0, sizeof buffer);
    }
    if (input >= 0 && ready[1].revents) {
      ssize_t put = write(input, sent.data() + written, sent.size() - written);
      if (put <= 0) return false;
      written += static_cast<size_t>(put);
    }
  }
}

// Whether Graphviz's parser, run for this graph alone, reads it.
bool parses_alone(const std::string& dot) {
  int input = -1, output = -1;
  pid_t pid = start_graphviz("nop", nullptr, input, output);
  std::string received;
  exchange(input, output, dot, received, [](const std::string&) { return false; });
  close(output);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A Graphviz program that reads graphs from its standard input for the
// whole session.
class GraphvizSession {
 public:
  GraphvizSession(const char* program, const char* option) : program_(program), option_(option) {
    signal(SIGPIPE, SIG_IGN);
    start();
  }

  // Whether the program reads the graph.
  bool reads(const std::string& dot) {
    std::string end_name = "mirdlek_fuzz_end_" + std::to_string(++graphs_);
    // At the start of a line: no label holds a line end.
    std::string end_mark = "\ndigraph " + end_name + " {\n";
    std::string received;
    // A write that fills the pipe leaves the input open: the session goes on.
    int input = dup(input_);
    bool ended = exchange(input, output_, dot + "\ndigraph " + end_name + " {}\n", received,
                          [&end_mark](const std::string& text) {
                            size_t mark = text.rfind(end_mark);
                            return mark != std::string::npos &&
                                   text.find("}\n", mark + end_mark.size()) != std::string::npos;
                          });
    if (ended) return true;
    stop();
    start();
    return parses_alone(dot);
  }

 private:
  void start() { pid_ = start_graphviz(program_, option_, input_, output_); }
  void stop() {
    close(input_);
    close(output_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  const char* program_;
  const char* option_;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  unsigned long graphs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GraphvizSession dot("dot", "-Tcanon");
  static GraphvizSession nop("nop", nullptr);
  mirdlek::LoadedKb loaded =
      mirdlek::load_kb_bytes(std::string(reinterpret_cast<const char*>(data), size), 9);
  mirdlek::DotGraph graph = mirdlek::graph_flow(loaded);
  check_shown(graph.dot);
  bool small = graph.edges <= kEdgesForDot;
  if (!(small ? dot : nop).reads(graph.dot)) {
    std::fputs(graph.dot.c_str(), stderr);
    std::fputs("graph_fuzzer: Graphviz cannot parse the graph above\n", stderr);
    std::abort();
  }
  return 0;
}
