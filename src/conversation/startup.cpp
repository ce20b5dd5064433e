#include "conversation/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "console/ascii.h"
#include "console/posix_io.h"
#include "conversation/ending.h"
#include "knowledge/loader.h"

namespace mirdlek {

namespace {

constexpr const char* kReadingMessage = "Reading data. Please wait....\n\n\r";
constexpr const char* kMissingKnowledgeBase = "Error: Unable to open mirdlek.dat\n";
constexpr const char* kBanner =
    "Korvath On-Line Ansobel Beta Test Version 0.1\n\nPlease type in questions in English\n\n";
constexpr const char* kLogWarning =
    "Warning: unable to open mirdlek.log; this conversation is not logged.\n";
constexpr const char* kLogWriteWarning =
    "Warning: unable to write mirdlek.log; this conversation is not logged.\n";
constexpr const char* kLogStoppedWarning =
    "Warning: unable to write mirdlek.log; the conversation is no longer logged.\r\n\n";

// Opens the knowledge base for reading, or gives null when it is not a
// readable regular file. Opening without blocking first keeps a FIFO of that
// name from hanging the start; a directory opens but cannot be read, so it is
// turned away here like a missing file.
std::FILE* open_knowledge_base(const char* path) {
  OpenedFile file = open_without_blocking(path, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return nullptr;
  if (!S_ISREG(file.info.st_mode)) {
    ::close(file.fd);
    return nullptr;
  }
  std::FILE* stream = ::fdopen(file.fd, "r");
  if (!stream) ::close(file.fd);
  return stream;
}

// A write that fails in the middle of the conversation is told where it
// happens, on a line of its own with an empty line after it.
void warn_log_stopped(Console& console) {
  if (console.cursor_x() > 1) console.console_print("\r\n");
  console.console_print(kLogStoppedWarning);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using KbFile = std::unique_ptr<std::FILE, FileCloser>;

// The load of a large file is long work with no wait in it: it takes the
// signals that arrive meanwhile, so that Ctrl-C ends it at once.
void load_knowledge_base(std::FILE* kb_file, KnowledgeBase& kb, int hour, Console& console) {
  KbReader reader(kb_file);
  reader.call_every_lines([&console] { console.backend().take_signals(); });
  load_greetings(reader, kb, hour);
  load_topics(reader, kb, hour);
}

}  // namespace

void start_up(Session& session) {
  Conversation& state = session.state;
  Console& console = session.console;

  create_topic_table(state.kb);

  console.set_background_colour(kBlue);
  console.set_text_colour(kLightGrey);
  console.clear_window();
  console.stdout_print(kReadingMessage);
  console.flush();  // seen while the file loads, which may take a while

  KbFile kb_file(open_knowledge_base(kKnowledgeBaseFile));
  if (!kb_file) {
    console.stdout_print(kMissingKnowledgeBase);
    end_run();
  }

  // One reading of the clock, so that the date and the time in the header
  // belong together even across midnight.
  LocalTime now = console.get_local_time();
  state.clock_time = now.time;
  bool logged = session.log.log_open(kLogFile, now.date, state.clock_time);

  load_knowledge_base(kb_file.get(), state.kb, state.clock_time.hour, console);
  kb_file.reset();

  console.set_window(1, 1, kScreenColumns, kScreenRows);
  console.clear_window();
  console.stdout_print(kBanner);
  if (!logged) console.stdout_print(session.log.write_failed() ? kLogWriteWarning : kLogWarning);
  session.log.on_write_failure([&console] { warn_log_stopped(console); });

  prepare_conversation(state);
}

void prepare_conversation(Conversation& state) {
  state.agent_name = in_capitals(kAgentName);
  state.typing_delay = kTypingDelayMs;
  state.typo_rarity = kTypoRarity;
}

}  // namespace mirdlek
