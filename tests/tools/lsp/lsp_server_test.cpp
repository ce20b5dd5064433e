#include "lsp/lsp_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sstream>

#include "lsp/lsp_features.h"
#include "lsp/lsp_framing.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using nlohmann::json;
using test_support::fixture_path;
using test_support::read_file;

// Each fixtures/lsp/NAME.lsp is a session with the server, as data:
//   -> MESSAGE     the client sends MESSAGE (JSON, or any text as it stands)
//   <- MESSAGE     the server's next message matches MESSAGE: an object
//                  needs the members given, an array the same elements
//   == exit N      the client has asked the server to exit, with status N
// A message may go on over the lines that follow it. A JSON string
// "@file:NAME" in a message sent stands for the bytes of fixtures/lsp/NAME.
// After each message sent the input counts as quiet, so the diagnostics due
// are sent; every message the server sends must be expected.
std::vector<std::string> lsp_sessions() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture_path("lsp")))
    if (entry.path().extension() == ".lsp") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Step {
  std::string mark;  // "->", "<-" or "=="
  std::string text;
  int line = 0;
};

std::vector<Step> read_session(const std::string& path) {
  std::vector<Step> steps;
  std::istringstream in(read_file(path));
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string mark = line.substr(0, 2);
    if (mark == "->" || mark == "<-" || mark == "==")
      steps.push_back({mark, line.size() > 3 ? line.substr(3) : "", number});
    else if (!line.empty() && line[0] != '#' && !steps.empty())
      steps.back().text += "\n" + line;
  }
  return steps;
}

void put_fixture_files(json& message) {
  if (message.is_string()) {
    const std::string& text = message.get_ref<const std::string&>();
    if (text.rfind("@file:", 0) == 0) message = read_file(fixture_path("lsp/" + text.substr(6)));
    return;
  }
  if (message.is_structured())
    for (json& member : message) put_fixture_files(member);
}

std::string sent_content(const std::string& text) {
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) return text;
  put_fixture_files(message);
  return message.dump();
}

// Where `actual` differs from `expected`, or empty when it matches.
std::string mismatch(const json& expected, const json& actual, const std::string& path = "") {
  if (expected.is_object()) {
    if (!actual.is_object()) return path + ": not an object";
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key)) return path + "/" + key + ": missing";
      std::string inner = mismatch(value, actual.at(key), path + "/" + key);
      if (!inner.empty()) return inner;
    }
    return "";
  }
  if (expected.is_array()) {
    if (!actual.is_array()) return path + ": not an array";
    if (actual.size() != expected.size())
      return path + ": " + std::to_string(actual.size()) + " elements, not " +
             std::to_string(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      std::string inner = mismatch(expected[i], actual[i], path + "/" + std::to_string(i));
      if (!inner.empty()) return inner;
    }
    return "";
  }
  return expected == actual ? "" : path + ": " + actual.dump() + ", not " + expected.dump();
}

class LspSession : public ::testing::TestWithParam<std::string> {};

TEST_P(LspSession, AnswersAsTheSessionExpects) {
  std::deque<json> sent_by_server;
  LspServer server(
      9,
      [&](const json& message) {
        // Every message must survive the trip as text, as on the wire.
        sent_by_server.push_back(
            json::parse(message.dump(-1, ' ', false, json::error_handler_t::strict)));
      },
      test_support::fixture_words());
  for (const Step& step : read_session(fixture_path("lsp/" + GetParam() + ".lsp"))) {
    SCOPED_TRACE("session line " + std::to_string(step.line));
    if (step.mark == "->") {
      for (const json& unexpected : sent_by_server)
        ADD_FAILURE() << "unexpected: " << unexpected.dump();
      sent_by_server.clear();
      server.handle(sent_content(step.text));
      if (server.diagnostics_due()) server.publish_diagnostics();
    } else if (step.mark == "<-") {
      if (sent_by_server.empty()) {
        ADD_FAILURE() << "the server sent nothing, not " << step.text;
        continue;
      }
      json actual = sent_by_server.front();
      sent_by_server.pop_front();
      std::string where = mismatch(json::parse(step.text), actual);
      EXPECT_EQ(where, "") << "sent: " << actual.dump(2);
    } else {
      EXPECT_TRUE(server.exit_requested());
      EXPECT_EQ("exit " + std::to_string(server.exit_status()), step.text);
    }
  }
  for (const json& unexpected : sent_by_server)
    ADD_FAILURE() << "unexpected: " << unexpected.dump();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LspSession, ::testing::ValuesIn(lsp_sessions()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace mirdlek

// --- the built server on pipes ----------------------------------------------

namespace mirdlek {
namespace {

// Reads a pipe, but gives up (as if it had ended) once the deadline passes,
// so that a server that hangs fails the test instead of stalling it.
class PipeSource : public ByteSource {
 public:
  explicit PipeSource(int fd) : fd_(fd) {}
  size_t read(char* buffer, size_t size) override {
    pollfd ready = {fd_, POLLIN, 0};
    if (poll(&ready, 1, kDeadlineMs) <= 0) return 0;
    ssize_t got = ::read(fd_, buffer, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  static constexpr int kDeadlineMs = 10000;

 private:
  int fd_;
};

// `mirdlek-kb lsp` in a child process, its standard input and output on
// pipes; killed and reaped at the end of the test whatever happened.
class ServerProcess {
 public:
  // `address_space`: the bytes of memory the server may map, or 0 for no limit.
  explicit ServerProcess(rlim_t address_space = 0) {
    int to_server[2], from_server[2];
    if (pipe(to_server) != 0 || pipe(from_server) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_server[0], STDIN_FILENO);
      dup2(from_server[1], STDOUT_FILENO);
      for (int fd : {to_server[0], to_server[1], from_server[0], from_server[1]}) close(fd);
      if (address_space > 0) {
        rlimit limit = {address_space, address_space};
        setrlimit(RLIMIT_AS, &limit);
      }
      std::string program = std::string(MIRDLEK_BINARY_DIR) + "/mirdlek-kb";
      execl(program.c_str(), program.c_str(), "lsp", "--time", "09:00",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_server[0]);
    close(from_server[1]);
    input_ = to_server[1];
    output_ = from_server[0];
    source_ = std::make_unique<PipeSource>(output_);
    reader_ = std::make_unique<MessageReader>(*source_);
  }
  ~ServerProcess() {
    close_input();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  void send(const std::string& bytes) {
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // The next message, or null when the output ends (or the deadline passes).
  json next_message() {
    FramedMessage message = reader_->next();
    if (message.kind != FramedMessage::Kind::Content) return nullptr;
    return json::parse(message.content);
  }
  // The exit status; -1 when the server does not end in time (it is killed).
  int exit_status() {
    for (int waited = 0; waited < PipeSource::kDeadlineMs; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int input_ = -1, output_ = -1;
  std::unique_ptr<PipeSource> source_;
  std::unique_ptr<MessageReader> reader_;
};

std::string framed(const json& message) {
  return frame_message(message.dump());
}

json request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json notification(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

json change_to(int version, const std::string& text) {
  return notification("textDocument/didChange",
                      {{"textDocument", {{"uri", "file:///a.dat"}, {"version", version}}},
                       {"contentChanges", {{{"text", text}}}}});
}

TEST(LspServerProcess, EndsWithStatusOneWhenTheInputClosesWithoutAShutdown) {
  ServerProcess server;
  server.send(framed(request(1, "initialize")));
  server.close_input();
  EXPECT_EQ(server.next_message()["id"], 1);
  EXPECT_EQ(server.next_message(), nullptr);
  EXPECT_EQ(server.exit_status(), 1);
}

TEST(LspServerProcess, EndsWithStatusZeroAfterShutdownAndExit) {
  ServerProcess server;
  server.send(framed(request(1, "initialize")) + framed(request(2, "shutdown")) +
              framed(notification("exit")));
  EXPECT_EQ(server.next_message()["id"], 1);
  EXPECT_EQ(server.next_message()["id"], 2);
  EXPECT_EQ(server.exit_status(), 0);
}

TEST(LspServerProcess, EndsWhenTheInputStopsInsideAMessage) {
  ServerProcess server;
  server.send("Content-Length: 100\r\n\r\n{\"jsonrpc\":");
  server.close_input();
  EXPECT_EQ(server.next_message(), nullptr);
  EXPECT_EQ(server.exit_status(), 1);
}

TEST(LspServerProcess, AnswersAHeaderItCannotReadWithAParseErrorAndEnds) {
  ServerProcess server;
  server.send("Content-Length: many\r\n\r\n{}");  // the input stays open
  json error = server.next_message();
  EXPECT_EQ(error["error"]["code"], -32700) << error.dump();
  EXPECT_EQ(error["id"], nullptr);
  EXPECT_EQ(server.exit_status(), 1);
}

TEST(LspServerProcess, ChecksABurstOfChangesOnceWhenTheInputGoesQuiet) {
  ServerProcess server;
  std::string burst =
      framed(request(1, "initialize")) +
      framed(notification(
          "textDocument/didOpen",
          {{"textDocument", {{"uri", "file:///a.dat"}, {"version", 1}, {"text", ""}}}}));
  for (int version = 2; version <= 5; ++version) burst += framed(change_to(version, "1\nHi\n"));
  burst += framed(change_to(6, "1\nHi\nNOMATCH\n1\nWhat?\n\nprinter\n1\nOn?\n"));
  server.send(burst);
  EXPECT_EQ(server.next_message()["id"], 1);
  json published = server.next_message();
  EXPECT_EQ(published["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["version"], 6);
  // The keyword in small letters, and the note on the one no-match reply.
  EXPECT_EQ(published["params"]["diagnostics"].size(), 2u) << published.dump();
  server.send(framed(request(2, "shutdown")) + framed(notification("exit")));
  EXPECT_EQ(server.next_message()["id"], 2);  // and no diagnostics in between
  EXPECT_EQ(server.exit_status(), 0);
}

// A message nested a million levels deep is refused, to its id, before
// anything goes over it level by level; the server reads on.
TEST(LspServerProcess, RefusesAMessageNestedTooDeeplyAndReadsOn) {
  ServerProcess server;
  std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  server.send(framed(request(1, "initialize")) +
              frame_message("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/hover\",\"params\":" +
                            deep + ",\"id\":7}") +
              framed(request(2, "shutdown")) + framed(notification("exit")));
  EXPECT_EQ(server.next_message()["id"], 1);
  json refused = server.next_message();
  EXPECT_EQ(refused["id"], 7);
  EXPECT_EQ(refused["error"]["code"], -32600) << refused.dump();
  EXPECT_EQ(server.next_message()["id"], 2);
  EXPECT_EQ(server.exit_status(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
#define MIRDLEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRDLEK_ADDRESS_SANITIZER 1
#endif
#endif

// Messages of tens of millions of values, just under the framing's limit,
// each answered within an address space of under seven times their size;
// built into values whole, each would take gigabytes.
TEST(LspServerProcess, ReadsMessagesOfMillionsOfValuesInLittleMemory) {
#ifdef MIRDLEK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer maps far more than the program";
#endif
  constexpr size_t kMessageBytes = size_t{60} << 20;
  constexpr rlim_t kAddressSpace = rlim_t{400} << 20;
  // A request, and a document's opening, whose params are nothing but values.
  auto full_of = [&](const std::string& start, const std::string& value) {
    std::string content = start;
    while (content.size() < kMessageBytes) content += value + ",";
    return content + value + "]}}";
  };
  ServerProcess server(kAddressSpace);
  server.send(framed(request(1, "initialize")));
  EXPECT_EQ(server.next_message()["id"], 1);
  server.send(frame_message(
      full_of(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"a":[)", "0")));
  EXPECT_EQ(server.next_message()["error"]["message"],
            "the message holds more than 1048576 values");
  server.send(frame_message(
      full_of(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"a":[)", "{}")));
  EXPECT_EQ(server.next_message()["error"]["message"],
            "the message holds more than 1048576 values");
  server.send(framed(request(3, "shutdown")) + framed(notification("exit")));
  EXPECT_EQ(server.next_message()["id"], 3);
  EXPECT_EQ(server.exit_status(), 0);
}

// A document of 2.5 million sample-question lines (7.5 MB): its
// diagnostics and its code lenses within an address space of 500 MB.
TEST(LspServerProcess, ChecksMillionsOfSampleQuestionsInLittleMemory) {
#ifdef MIRDLEK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer maps far more than the program";
#endif
  std::string text = "0\n\n";
  for (int line = 0; line < 2500000; ++line) text += ";?\n";
  text += "PRINTER\n1\nIs it on?\n";
  ServerProcess server(rlim_t{500} << 20);
  server.send(framed(request(1, "initialize")) +
              framed(notification(
                  "textDocument/didOpen",
                  {{"textDocument", {{"uri", "file:///a.dat"}, {"version", 1}, {"text", text}}}})));
  EXPECT_EQ(server.next_message()["id"], 1);
  json published = server.next_message();
  EXPECT_EQ(published["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["diagnostics"].size(), 1u) << published.dump().substr(0, 2000);
  server.send(
      framed(request(2, "textDocument/codeLens", {{"textDocument", {{"uri", "file:///a.dat"}}}})));
  // A lens on each of the first samples, and on the topic's keyword line.
  size_t lenses = server.next_message()["result"].size();
  EXPECT_GE(lenses, lsp::kMaxCodeLenses);
  EXPECT_LE(lenses, lsp::kMaxCodeLenses + 1);
  server.send(framed(request(3, "shutdown")) + framed(notification("exit")));
  EXPECT_EQ(server.next_message()["id"], 3);
  EXPECT_EQ(server.exit_status(), 0);
}

}  // namespace
}  // namespace mirdlek
