// The language server, from a change to its diagnostics and in memory.
//
// - Change to diagnostics: the built `mirdlek-kb lsp` on pipes, with a
//   document open; each iteration sends one change (a letter typed into, or
//   taken out of, the first comment line) and waits for the diagnostics of
//   that version. The time includes the quiet the server waits for after a
//   change, the framing and the JSON both ways. On the bundled example
//   (goal: 30 ms at most) and on an 800-topic realistic file (150 ms).
// - Many ranges: one change message of 5,000 ranges, spread over a 3.6 MB
//   document from its end to its start and back (goal: 1 s at most); a
//   change of ranges costs no more than moving the bytes after each.
// - Memory: the heap the server holds for an open document once its
//   diagnostics are out, against the file's size (goal: 3 times at most),
//   beside the peak while a change is checked, and the growth of the real
//   server's resident memory when the document grows from the example to
//   the file (both for information).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_support.h"
#include "heap_count.h"
#include "lsp/lsp_framing.h"
#include "lsp/lsp_server.h"

using mirdlek::bench::heap_live;
using mirdlek::bench::heap_peak;

namespace {

namespace bench = mirdlek::bench;
using nlohmann::json;

const char* const kUri = "file:///bench/mirdlek.dat";

std::string framed(const json& message) {
  return mirdlek::frame_message(message.dump());
}

json did_open(const std::string& text) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument",
             {{"uri", kUri}, {"languageId", "mirdlek"}, {"version", 1}, {"text", text}}}}}};
}

// A letter typed at the end of the first line, or taken out again: the
// first line of both files is a comment, so the findings stay the same.
json did_change(int version, int first_line_length) {
  bool typing = version % 2 == 0;
  json range = {{"start", {{"line", 0}, {"character", first_line_length}}},
                {"end", {{"line", 0}, {"character", first_line_length + (typing ? 0 : 1)}}}};
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params",
           {{"textDocument", {{"uri", kUri}, {"version", version}}},
            {"contentChanges", {{{"range", range}, {"text", typing ? "x" : ""}}}}}}};
}

class PipeSource : public mirdlek::ByteSource {
 public:
  explicit PipeSource(int fd) : fd_(fd) {}
  size_t read(char* buffer, size_t size) override {
    pollfd ready = {fd_, POLLIN, 0};
    if (poll(&ready, 1, 30000) <= 0) return 0;
    ssize_t got = ::read(fd_, buffer, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

 private:
  int fd_;
};

// The built server with its standard input and output on pipes.
class ServerProcess {
 public:
  ServerProcess() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(MIRDLEK_KB_PROGRAM, MIRDLEK_KB_PROGRAM, "lsp", "--time", "09:00",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    source_ = std::make_unique<PipeSource>(output_);
    reader_ = std::make_unique<mirdlek::MessageReader>(*source_);
    signal(SIGPIPE, SIG_IGN);
    send(framed({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {}}}));
    next();
  }
  ~ServerProcess() {
    close(input_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(output_);
  }

  void send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  json next() {
    mirdlek::FramedMessage message = reader_->next();
    if (message.kind != mirdlek::FramedMessage::Kind::Content) return nullptr;
    return json::parse(message.content);
  }
  // Reads until the diagnostics of this version; false if they never come.
  bool await_diagnostics(int version) {
    for (;;) {
      json message = next();
      if (message.is_null()) return false;
      if (message.value("method", "") == "textDocument/publishDiagnostics" &&
          message["params"].value("version", -1) == version)
        return true;
    }
  }
  // Resident memory, from /proc.
  long resident_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  std::unique_ptr<PipeSource> source_;
  std::unique_ptr<mirdlek::MessageReader> reader_;
};

void measure_change(benchmark::State& state, const std::string& text) {
  ServerProcess server;
  server.send(framed(did_open(text)));
  if (!server.await_diagnostics(1)) {
    state.SkipWithError("no diagnostics for the opened file");
    return;
  }
  int first_line = static_cast<int>(text.find('\n'));
  int version = 1;
  for (auto _ : state) {
    ++version;
    auto start = std::chrono::steady_clock::now();
    server.send(framed(did_change(version, first_line)));
    if (!server.await_diagnostics(version)) {
      state.SkipWithError("no diagnostics for a change");
      return;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
  state.counters["file_KiB"] = static_cast<double>(text.size()) / 1024;
}

void BM_ChangeToDiagnosticsExample(benchmark::State& state) {
  measure_change(state, bench::example_text());
}
BENCHMARK(BM_ChangeToDiagnosticsExample)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChangeToDiagnosticsRealistic(benchmark::State& state) {
  measure_change(state, bench::realistic_text());
}
BENCHMARK(BM_ChangeToDiagnosticsRealistic)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 3.6 MB document of 100,000 comment lines, and one change message of
// 5,000 ranges taken alternately near its end and near its start, each
// putting in a line.
void BM_ChangeOfManyRanges(benchmark::State& state) {
  constexpr int kLines = 100000, kRanges = 5000;
  std::string text;
  for (int line = 0; line < kLines; ++line) text += ";" + std::string(34, 'x') + "\n";
  json changes = json::array();
  for (int i = 0; i < kRanges; ++i) {
    int line = i % 2 ? (kRanges - i) * 20 : i * 20;
    json range = {{"start", {{"line", line}, {"character", 1}}},
                  {"end", {{"line", line}, {"character", 3}}}};
    changes.push_back({{"range", range}, {"text", "yy\nz"}});
  }
  std::string change =
      json({{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", kUri}, {"version", 2}}}, {"contentChanges", changes}}}})
          .dump();
  std::string opened = did_open(text).dump();
  for (auto _ : state) {
    mirdlek::LspServer server(9, [](const json&) {});
    server.handle(json({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}}).dump());
    server.handle(opened);
    auto start = std::chrono::steady_clock::now();
    server.handle(change);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
}
BENCHMARK(BM_ChangeOfManyRanges)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The heap the server holds for the open document, and the peak while a
// change to it is checked, each as a multiple of the file's size.
void BM_ServerMemory(benchmark::State& state) {
  const std::string& text = bench::realistic_text();
  double held = 0, peak = 0;
  for (auto _ : state) {
    long long before = heap_live.load();
    auto server = std::make_unique<mirdlek::LspServer>(9, [](const json&) {});
    server->handle(json({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}}).dump());
    server->handle(did_open(text).dump());
    server->publish_diagnostics();
    held = static_cast<double>(heap_live.load() - before);
    heap_peak = heap_live.load();
    long long peak_before = heap_live.load();
    server->handle(did_change(2, static_cast<int>(text.find('\n'))).dump());
    server->publish_diagnostics();
    peak = static_cast<double>(heap_peak.load() - peak_before) + held;
  }
  state.counters["held_x_file"] = held / static_cast<double>(text.size());
  state.counters["peak_x_file"] = peak / static_cast<double>(text.size());
}
BENCHMARK(BM_ServerMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// How much more resident memory the real server has once the file is open
// and checked than with a small file open and checked (so that the code of
// the check counts on both sides), a moment after the diagnostics are out.
double resident_growth_kib(const std::string& text) {
  ServerProcess server;
  auto settled_resident = [&server] {
    usleep(100000);
    return server.resident_kib();
  };
  server.send(framed(did_open(bench::example_text())));
  if (!server.await_diagnostics(1)) return NAN;
  long before = settled_resident();
  json change = {{"jsonrpc", "2.0"},
                 {"method", "textDocument/didChange"},
                 {"params",
                  {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                   {"contentChanges", {{{"text", text}}}}}}};
  server.send(framed(change));
  if (!server.await_diagnostics(2)) return NAN;
  return static_cast<double>(settled_resident() - before);
}

}  // namespace

int main(int argc, char** argv) {
  auto results = bench::run_benchmarks(argc, argv);
  double example = results.seconds("BM_ChangeToDiagnosticsExample");
  double realistic = results.seconds("BM_ChangeToDiagnosticsRealistic");
  std::string example_size = bench::format_number(
      results.counter("BM_ChangeToDiagnosticsExample", "file_KiB"), "%.0f KiB");
  std::string realistic_size = bench::format_number(
      results.counter("BM_ChangeToDiagnosticsRealistic", "file_KiB"), "%.0f KiB");
  bench::table_row("LSP: change to diagnostics, example KB", bench::format_seconds(example),
                   "file " + example_size, NAN, "<= 30 ms", example <= 0.030);
  bench::table_row("LSP: change to diagnostics, 800 topics", bench::format_seconds(realistic),
                   "file " + realistic_size, NAN, "<= 150 ms", realistic <= 0.150);
  double ranges = results.seconds("BM_ChangeOfManyRanges");
  bench::table_row("LSP: one change of 5,000 ranges, 3.6 MB document",
                   bench::format_seconds(ranges), "", NAN, "<= 1 s", ranges <= 1.0);
  double held = results.counter("BM_ServerMemory", "held_x_file");
  double peak = results.counter("BM_ServerMemory", "peak_x_file");
  double size = static_cast<double>(bench::realistic_text().size());
  bench::table_row("LSP: heap held, 800 topics open",
                   bench::format_number(held * size / 1048576, "%.2f MiB"),
                   "file " + realistic_size, held, "<= 3x file", held <= 3);
  bench::table_row("LSP: heap peak while a change is checked",
                   bench::format_number(peak * size / 1048576, "%.2f MiB"),
                   "file " + realistic_size, peak, "(for information)", true);
  double resident = resident_growth_kib(bench::realistic_text());
  bench::table_row("LSP: resident memory gained, example to 800 topics",
                   bench::format_number(resident / 1024, "%.2f MiB"), "file " + realistic_size,
                   resident * 1024 / size, "(for information)", true);
  benchmark::Shutdown();
  return 0;
}
