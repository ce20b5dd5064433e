// The whole program on the in-memory console: start-up, loading and a whole
// conversation, from one input. The input is a knowledge base and the bytes
// a terminal sends, split at the first "\n#keys#\n" (without it, the whole
// input is the knowledge base and the run ends at the first key it waits
// for). The bytes go through the key decoder as the terminal backend's do.
//
// Besides the sanitizers, every pause of the run checks what the program
// promises whatever the file and the keys: the cursor inside the window,
// every conversation buffer within its capacity, and the bytes the terminal
// and a plain stream would be sent holding no control sequence other than
// the renderer's own. At the end the log must hold whole entries, each line
// feed stored as carriage return and line feed.
//
// Start-up reads "mirdlek.dat" from the working directory, so each run works
// in a private temporary folder, writing the file anew and removing the log
// so that it does not grow.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/memory_backend.h"
#include "conversation/run.h"
#include "conversation/startup.h"
#include "conversation/state.h"
#include "terminal/renderer.h"
#include "terminal/stream_io.h"
#include "terminal/terminal_caps.h"

namespace {

using mirdlek::Conversation;
using mirdlek::Screen;

constexpr std::string_view kSeparator = "\n#keys#\n";
// Enough for dozens of questions; more only slows the runs down.
constexpr size_t kMaxKeyBytes = 4096;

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

class CheckingBackend : public mirdlek::MemoryBackend {
 public:
  explicit CheckingBackend(const Conversation& state) : state_(state), renderer_(80, 25, true) {}

  // Called before every wait and key read.
  void present(Screen& screen) override {
    check_cursor(screen);
    check_buffers();
    check_terminal_bytes(stream_);
    stream_.clear();
    // Comparing the whole screen at every letter and key would make the runs
    // crawl; what changes between draws reaches the terminal all the same.
    if (++presents_ % kPresentsPerDraw == 0) render(screen);
  }
  void output(unsigned char c, bool) override { mirdlek::append_stream_code(stream_, c); }
  void finish(Screen& screen) override {
    present(screen);
    render(screen);
    check_terminal_bytes(renderer_.finish(screen));
  }

 private:
  static void check_cursor(const Screen& screen) {
    const mirdlek::Rect& window = screen.window();
    check(screen.cursor_x() >= 1 && screen.cursor_x() <= window.right - window.left + 1);
    check(screen.cursor_y() >= 1 && screen.cursor_y() <= window.bottom - window.top + 1);
  }

  // Each text within the fixed buffer a C program would hold it in.
  void check_buffers() const {
    check(state_.agent_name.empty() || state_.agent_name == "EXPERT");
    check(state_.question_text.size() <= mirdlek::kQuestionLimit + 1);
    check(state_.matched_keyword.size() < mirdlek::kMatchedKeywordCapacity);
    check(state_.last_template.size() <= mirdlek::kLastTemplateUsed);
    check(state_.reply_text.size() < mirdlek::kReplyCapacity);
    check(state_.previous_reply.size() < mirdlek::kPreviousReplyCapacity);
  }

  void render(Screen& screen) { check_terminal_bytes(renderer_.render(screen)); }

  static constexpr int kPresentsPerDraw = 16;
  const Conversation& state_;
  mirdlek::Renderer renderer_;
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

void push_terminal_bytes(std::string_view bytes, CheckingBackend& backend) {
  // One decoder for all runs: reading terminfo is slow, and a flush at the
  // end of the keys leaves nothing pending for the next run.
  static mirdlek::KeyDecoder decoder(127, mirdlek::read_terminal_caps("xterm").keys);
  std::vector<mirdlek::Key> keys;
  for (char c : bytes.substr(0, kMaxKeyBytes)) decoder.feed(static_cast<unsigned char>(c), keys);
  decoder.flush_pending(keys);
  for (const mirdlek::Key& key : keys) {
    if (key.kind == mirdlek::Key::Kind::Extended)
      backend.push_extended(key.code);
    else if (key.kind == mirdlek::Key::Kind::Byte)
      backend.push_key(key.code);
  }
}

// As the program's entry runs it, with the in-memory console.
void run_program(std::string_view terminal_bytes) {
  auto state = std::make_unique<Conversation>();
  CheckingBackend backend(*state);
  push_terminal_bytes(terminal_bytes, backend);
  mirdlek::run_consultant(backend, *state);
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
