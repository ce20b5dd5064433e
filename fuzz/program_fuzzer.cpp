// The whole program on the in-memory console: start-up, loading and a whole
// conversation, from one input. The input is a knowledge base and the bytes
// a terminal sends, split at the first "\n#keys#\n" (without it, the whole
// input is the knowledge base and the run ends at the first key it waits
// for). The bytes go through the key decoder as the terminal backend's do.
//
// A zero byte, which no terminal sends as a key, starts an event of the
// terminal instead: "\0S" suspends the program and resumes it (Ctrl-Z and
// fg), and "\0" followed by two other bytes c and r resizes the terminal to
// 1 + c % 160 columns and 1 + r % 60 rows. An event happens at the program's
// next pause after the keys before it have been read: a wait, so in the
// middle of a reply, or a key read.
//
// Besides the sanitizers, every pause of the run checks what the program
// promises whatever the file and the keys: the cursor inside the window,
// every conversation buffer within its capacity, and the bytes the terminal
// and a plain stream would be sent holding no control sequence other than
// the renderer's own. After every terminal event and at the end, a small
// terminal fed with every byte the renderer sent must show the part of the
// screen that fits it, with the cursor where the screen has it. At the end
// the log must hold whole entries, each line feed stored as carriage return
// and line feed.
//
// Start-up reads "mirdlek.dat" from the working directory, so each run works
// in a private temporary folder, writing the file anew and removing the log
// so that it does not grow.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/memory_backend.h"
#include "conversation/progress.h"
#include "conversation/run.h"
#include "reply/expand.h"
#include "terminal/mini_terminal.h"
#include "terminal/renderer.h"
#include "terminal/stream_io.h"
#include "terminal/terminal_caps.h"
#include "workdir/working_folder.h"

namespace {

using mirdlek::ConversationProgress;
using mirdlek::Screen;
using mirdlek::testing_support::MiniTerminal;

constexpr std::string_view kSeparator = "\n#keys#\n";
// Enough for a long conversation of a hundred questions and more.
constexpr size_t kMaxKeyBytes = 16384;

void check(bool condition) {
  if (!condition) std::abort();
}

// Control sequences are the renderer's alone: CSI with numeric parameters.
// Everything else is a glyph in well-formed UTF-8 (no C1 control among the
// code points), or a carriage return, line feed, backspace or bell.
void check_terminal_bytes(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      check(i + 1 < bytes.size() && bytes[i + 1] == '[');
      i += 2;
      while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
      check(i < bytes.size() && bytes[i] >= 0x40 && bytes[i] <= 0x7e);
      ++i;
      continue;
    }
    if (c < 0x20) {
      check(c == '\r' || c == '\n' || c == '\b' || c == '\a');
      ++i;
      continue;
    }
    check(c != 0x7f);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    check(length > 0 && c < 0xf5 && i + length <= bytes.size());
    char32_t point = c & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
      auto follow = static_cast<unsigned char>(bytes[i + k]);
      check((follow & 0xc0) == 0x80);
      point = point << 6 | (follow & 0x3f);
    }
    check(point >= 0xa0);
    i += length;
  }
}

// A terminal event of the key stream.
struct TerminalEvent {
  bool suspend = false;  // Ctrl-Z and fg; otherwise a resize
  int columns = 0, rows = 0;
};

class CheckingBackend : public mirdlek::MemoryBackend {
 public:
  CheckingBackend() : renderer_(80, 25, true), terminal_(80, 25, true) {}

  // The progress of the conversation on this console, while it lasts.
  void watch(const ConversationProgress* progress) { state_ = progress; }

  // The keys and events of the key stream, in order.
  void push(const mirdlek::Key& key) { inputs_.push_back(Input{key, {}}); }
  void push(const TerminalEvent& event) { inputs_.push_back(Input{std::nullopt, event}); }

  // Called before every wait and key read.
  void present(Screen& screen) override {
    screen_ = &screen;
    check_cursor(screen);
    check_buffers();
    check_terminal_bytes(stream_);
    stream_.clear();
    // Comparing the whole screen at every letter and key would make the runs
    // crawl; what changes between draws reaches the terminal all the same.
    if (++presents_ % kPresentsPerDraw == 0) render(screen);
  }
  void output(unsigned char c, bool) override { mirdlek::append_stream_code(stream_, c); }
  mirdlek::Key next_key() override {
    apply_events();
    if (inputs_.empty()) return mirdlek::Key{mirdlek::Key::Kind::End, 0};
    mirdlek::Key key = *inputs_.front().key;
    inputs_.pop_front();
    return key;
  }
  void sleep_ms(int ms) override {
    apply_events();
    MemoryBackend::sleep_ms(ms);
  }
  void finish(Screen& screen) override {
    present(screen);
    render(screen);
    check_terminal_shows(screen);
    std::string bytes = renderer_.finish(screen);
    check_terminal_bytes(bytes);
    terminal_.feed(bytes);
    check(terminal_.errors().empty());
  }

 private:
  struct Input {
    std::optional<mirdlek::Key> key;  // a key, or else the event
    TerminalEvent event;
  };

  void apply_events() {
    while (!inputs_.empty() && !inputs_.front().key) {
      TerminalEvent event = inputs_.front().event;
      inputs_.pop_front();
      if (screen_) apply(event, *screen_);
    }
  }

  // As the terminal backend answers a resize and a suspension: the terminal's
  // contents are taken as lost, and the whole screen drawn anew.
  void apply(const TerminalEvent& event, Screen& screen) {
    if (event.suspend) {
      std::string bytes = renderer_.finish(screen);
      check_terminal_bytes(bytes);
      terminal_.feed(bytes);
      renderer_.invalidate();
    } else {
      renderer_.resize(event.columns, event.rows);
      terminal_ = MiniTerminal(event.columns, event.rows, true);
    }
    render(screen);
    check_terminal_shows(screen);
  }

  static void check_cursor(const Screen& screen) {
    const mirdlek::Rect& window = screen.window();
    check(screen.cursor_x() >= 1 && screen.cursor_x() <= window.right - window.left + 1);
    check(screen.cursor_y() >= 1 && screen.cursor_y() <= window.bottom - window.top + 1);
  }

  // Each text within the fixed buffer a C program would hold it in.
  void check_buffers() const {
    if (!state_) return;
    const ConversationProgress& state = *state_;
    check(state.agent_name.empty() || state.agent_name == "EXPERT");
    check(state.question_text.size() <= mirdlek::kQuestionLimit + 1);
    check(state.matched_keyword.size() < mirdlek::kMatchedKeywordCapacity);
    check(state.last_template.size() <= mirdlek::kLastTemplateUsed);
    check(state.reply_text.size() < mirdlek::kReplyCapacity);
    check(state.previous_reply.size() < mirdlek::kReplyCapacity);
  }

  // The view lies within the screen, shows all of it that fits, and the
  // terminal shows the view.
  void check_terminal_shows(const Screen& screen) const {
    check(terminal_.errors().empty());
    int rows = std::min(renderer_.rows(), mirdlek::kScreenRows);
    int columns = std::min(renderer_.columns(), mirdlek::kScreenColumns);
    int offset = renderer_.view_offset();
    check(offset >= 0 && offset <= mirdlek::kScreenRows - rows);
    for (int row = 1; row <= rows; ++row)
      for (int column = 1; column <= columns; ++column) {
        const mirdlek::Cell& shown = terminal_.at(column, row);
        const mirdlek::Cell& wanted = screen.cell(column, row + offset);
        check(shown.ch == wanted.ch && shown.bg == wanted.bg);
        check(wanted.ch == ' ' || shown.fg == wanted.fg);
      }
    check(terminal_.cursor_row() == screen.cursor_row() - offset);
    check(terminal_.cursor_column() == std::min(screen.cursor_column(), renderer_.columns()));
  }

  void render(Screen& screen) {
    std::string bytes = renderer_.render(screen);
    check_terminal_bytes(bytes);
    terminal_.feed(bytes);
  }

  static constexpr int kPresentsPerDraw = 16;
  const ConversationProgress* state_ = nullptr;
  mirdlek::Renderer renderer_;
  MiniTerminal terminal_;     // what the renderer's bytes show
  std::deque<Input> inputs_;  // still to come
  Screen* screen_ = nullptr;  // the screen last presented
  int presents_ = 0;
  std::string stream_;
};

// Every line feed of the log is stored after a carriage return, and a log,
// once written, begins with a run's header.
void check_log() {
  std::ifstream in(mirdlek::kLogFile, std::ios::binary);
  if (!in) return;
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  check(log.empty() || log.starts_with(std::string(34, '*') + "\r\n"));
  for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
    check(at > 0 && log[at - 1] == '\r');
  check(log.empty() || log.ends_with("\r\n\r\n"));
}

void write_knowledge_base(std::string_view bytes) {
  std::FILE* file = std::fopen(mirdlek::kKnowledgeBaseFile, "wb");
  check(file != nullptr);
  check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  check(std::fclose(file) == 0);
}

void push_keys(std::string_view bytes, CheckingBackend& backend) {
  // One decoder for all runs: reading terminfo is slow, and a flush at the
  // end of the keys leaves nothing pending for the next run.
  static mirdlek::KeyDecoder decoder(127, mirdlek::read_terminal_caps("xterm").keys);
  std::vector<mirdlek::Key> keys;
  for (char c : bytes) decoder.feed(static_cast<unsigned char>(c), keys);
  decoder.flush_pending(keys);
  for (const mirdlek::Key& key : keys)
    if (key.kind != mirdlek::Key::Kind::End) backend.push(key);
}

// The keys between the events, and the events.
void push_terminal_bytes(std::string_view bytes, CheckingBackend& backend) {
  bytes = bytes.substr(0, kMaxKeyBytes);
  for (;;) {
    size_t event = bytes.find('\0');
    push_keys(bytes.substr(0, event), backend);
    if (event == std::string_view::npos) return;
    bytes.remove_prefix(event + 1);
    if (bytes.starts_with('S')) {
      backend.push(TerminalEvent{true, 0, 0});
      bytes.remove_prefix(1);
    } else if (bytes.size() >= 2) {
      auto columns = static_cast<unsigned char>(bytes[0]);
      auto rows = static_cast<unsigned char>(bytes[1]);
      backend.push(TerminalEvent{false, 1 + columns % 160, 1 + rows % 60});
      bytes.remove_prefix(2);
    } else {
      return;
    }
  }
}

// Shows the backend the conversation's progress while it lasts.
class ProgressWatch : public mirdlek::ConversationObserver {
 public:
  explicit ProgressWatch(CheckingBackend& backend) : backend_(backend) {}
  void on_ready(const mirdlek::KnowledgeBase&, const ConversationProgress& progress) override {
    backend_.watch(&progress);
  }
  void on_closed(const ConversationProgress&) override { backend_.watch(nullptr); }

 private:
  CheckingBackend& backend_;
};

// As the program's entry runs it, with the in-memory console.
void run_program(std::string_view terminal_bytes) {
  CheckingBackend backend;
  push_terminal_bytes(terminal_bytes, backend);
  mirdlek::Console console(backend);
  mirdlek::WorkingFolder folder;
  mirdlek::RunSources sources = folder.sources();
  ProgressWatch watch(backend);
  mirdlek::converse(console, sources, &watch);
  backend.finish(console.screen());
}

}  // namespace

namespace {

char work_folder[] = "/tmp/mirdlek-program-fuzzer-XXXXXX";
int start_folder = -1;  // where the fuzzer was started: corpus and artifacts

void remove_work_folder() {
  if (chdir(work_folder) == 0) {
    std::remove(mirdlek::kKnowledgeBaseFile);
    std::remove(mirdlek::kLogFile);
  }
  if (fchdir(start_folder) == 0) rmdir(work_folder);
}

// libFuzzer writes a crashing or hanging input to the working directory of
// the moment, which is the private folder while a run is going on: unless
// the command line names a place, it goes to the folder the fuzzer was
// started in, where it is looked for.
void add_artifact_prefix(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return;
  char here[4096];
  check(getcwd(here, sizeof here) != nullptr);
  static std::string flag = std::string("-artifact_prefix=") + here + "/";
  static std::vector<char*> arguments((*argv), (*argv) + *argc);
  arguments.insert(arguments.begin() + 1, flag.data());
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
}

// The run's working directory while it lasts; libFuzzer reads and writes its
// corpus between runs, in the folder it was started in.
class InWorkFolder {
 public:
  InWorkFolder() { check(chdir(work_folder) == 0); }
  ~InWorkFolder() { check(fchdir(start_folder) == 0); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  start_folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(start_folder >= 0);
  check(mkdtemp(work_folder) != nullptr);
  std::atexit(remove_work_folder);
  add_artifact_prefix(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find(kSeparator);
  std::string_view knowledge_base = input.substr(0, split);
  std::string_view terminal_bytes;
  if (split != std::string_view::npos) terminal_bytes = input.substr(split + kSeparator.size());

  InWorkFolder in_work_folder;
  write_knowledge_base(knowledge_base);
  std::remove(mirdlek::kLogFile);
  run_program(terminal_bytes);
  check_log();
  return 0;
}
