#include "conversation/startup.h"

#include "console/ascii.h"
#include "conversation/ending.h"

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

// A write that fails in the middle of the conversation is told where it
// happens, on a line of its own with an empty line after it.
void warn_log_stopped(Console& console) {
  if (console.cursor_x() > 1) console.console_print("\r\n");
  console.console_print(kLogStoppedWarning);
}

// The topic table is created before anything is shown, so that a lack of
// memory for it is the first and only thing the run shows.
void create_tables(RunSources& sources, KnowledgeInUse& knowledge) {
  if (!sources.loader) {
    knowledge.kb = sources.knowledge_base;
    knowledge.phrase_index = sources.phrase_index;
    return;
  }
  knowledge.loaded_kb = std::make_unique<KnowledgeBase>();
  create_topic_table(*knowledge.loaded_kb);
}

// The load of a large file is long work with no wait in it: it takes the
// signals that arrive meanwhile, so that Ctrl-C ends it at once.
void load_knowledge_base(KnowledgeBaseLoader& loader, KnowledgeInUse& knowledge, int hour,
                         Console& console) {
  loader.load(*knowledge.loaded_kb, hour, [&console] { console.backend().take_signals(); });
  knowledge.kb = knowledge.loaded_kb.get();
}

}  // namespace

void start_up(Console& console, RunSources& sources, ConversationLog& log,
              ConversationProgress& progress, KnowledgeInUse& knowledge) {
  create_tables(sources, knowledge);

  console.set_background_colour(kBlue);
  console.set_text_colour(kLightGrey);
  console.clear_window();
  console.stdout_print(kReadingMessage);
  console.flush();  // seen while the file loads, which may take a while

  bool readable =
      sources.loader ? sources.loader->open() : sources.knowledge_base && sources.phrase_index;
  if (!readable) {
    console.stdout_print(kMissingKnowledgeBase);
    end_run();
  }

  // One reading of the clock, so that the date and the time in the header
  // belong together even across midnight.
  LocalTime now = console.get_local_time();
  progress.clock_time = now.time;
  bool logged = log.log_open(now.date, progress.clock_time);

  if (sources.loader)
    load_knowledge_base(*sources.loader, knowledge, progress.clock_time.hour, console);

  console.set_window(1, 1, kScreenColumns, kScreenRows);
  console.clear_window();
  console.stdout_print(kBanner);
  if (!logged) console.stdout_print(log.write_failed() ? kLogWriteWarning : kLogWarning);
  log.on_write_failure([&console] { warn_log_stopped(console); });

  prepare_conversation(progress);
}

void prepare_conversation(ConversationProgress& progress) {
  progress.agent_name = in_capitals(kAgentName);
  progress.typing_delay = kTypingDelayMs;
  progress.typo_rarity = kTypoRarity;
}

}  // namespace mirdlek
