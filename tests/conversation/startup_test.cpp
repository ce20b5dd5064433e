/*
 * Runs whole conversations through converse and checks what start-up leaves on the screen, in
 * mirdlek.log and in the run record. Each test makes its ScratchDir before it writes files or
 * starts the run, because the file names are relative. Two tests make a single allocation fail
 * through the replaced operator new: they arm a size just before the run and clear it just after.
 * The tests on a long load use WatchedRun, whose backend keeps the screen of each present and can
 * end the run when it is asked for signals.
 */
#include "conversation/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "conversation/conversation_fixture.h"
#include "conversation/run.h"

// Allocation failure on demand: the next allocation of exactly the armed size
// throws std::bad_alloc. Sizes are chosen so that only the allocation under
// test has them (the topic table, or one stored knowledge-base text).
namespace {
// Zero means disarmed. A throw sets it back to zero, so one arming fails one allocation, and a
// test can tell from the zero that the allocation was made.
std::size_t fail_allocation_of_size = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (fail_allocation_of_size != 0 && size == fail_allocation_of_size) {
    // Cleared before the throw, so that code handling the failure can itself allocate this size.
    fail_allocation_of_size = 0;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Goes through the single-object form, so an armed size also catches arrays.
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
// The replaced delete frees what the replaced new took from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace mirdlek {
namespace {

using test_support::ConsoleRun;
using test_support::expected_log;
using test_support::read_file;
using test_support::reply;
using test_support::ScratchDir;
using test_support::write_file;

// ASSERT leaves this helper at the first wrong cell, which avoids a failure for each cell of the
// screen; the calling test still goes on. Rows and columns count from 1.
void expect_every_cell_in_start_up_colours(const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.cell(column, row);
      ASSERT_EQ(cell.bg, kBlue) << column << "," << row;
      ASSERT_EQ(cell.fg, kLightGrey) << column << "," << row;
    }
}

TEST(StartUp, WithoutAReadableKnowledgeBaseShowsTheErrorAndCreatesNoLog) {
  struct Case {
    const char* name;
    void (*make)();
  } cases[] = {
      {"missing", [] {}},
      {"a directory", [] { std::filesystem::create_directory("mirdlek.dat"); }},
      {"a FIFO, which must not hang the start",
       [] { ASSERT_EQ(::mkfifo("mirdlek.dat", 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so the mirdlek.dat made by one case is not there for the
    // next.
    ScratchDir dir;
    // Called only once the scratch directory exists. For the FIFO, an ordinary blocking open for
    // reading would wait for a writer, and none ever comes.
    c.make();
    ConsoleRun run;
    run.converse_in_working_folder();
    EXPECT_EQ(run.screen_text(),
              "Reading data. Please wait....\n\nError: Unable to open mirdlek.dat");
    // The error stands on row 3, so row 4 shows that a line end was written after it, which the
    // text comparison above does not reveal.
    EXPECT_EQ(run.console.cursor_y(), 4);
    expect_every_cell_in_start_up_colours(run.console.screen());
    EXPECT_FALSE(std::filesystem::exists("mirdlek.log"));
    EXPECT_FALSE(run.log_opened);
  }
}

TEST(StartUp, ShowsTheBannerOnAFreshlyClearedScreenAndSetsTheConversationValues) {
  ScratchDir dir;
  write_file("mirdlek.dat", "");
  ConsoleRun run;
  run.converse_in_working_folder();  // the keys run out at the first question
  EXPECT_EQ(run.screen_text(),
            "Korvath On-Line Ansobel Beta Test Version 0.1\n"
            "\n"
            "Please type in questions in English\n"
            "\n"
            "\n"
            "EXPERT>\n"
            "\n"
            "Question?");
  expect_every_cell_in_start_up_colours(run.console.screen());
  EXPECT_EQ(run.progress().agent_name, "EXPERT");
  EXPECT_EQ(run.progress().typing_delay, 90);
  EXPECT_EQ(run.progress().typo_rarity, 1000);
  EXPECT_EQ(run.progress().clock_time.hour, 9);
  EXPECT_EQ(run.progress().clock_time.minute, 5);
  // The table has its full capacity although the knowledge base is empty: its size does not depend
  // on the file.
  EXPECT_EQ(run.record.topic_table_size, static_cast<size_t>(kTopicCapacity));
}

TEST(StartUp, AppendsTheRunsHeaderToAnExistingLog) {
  ScratchDir dir;
  write_file("mirdlek.dat", "");
  const std::string earlier = "earlier run\r\n";
  write_file("mirdlek.log", earlier);
  LocalTime start = MemoryBackend::default_start();
  // The same start goes to the run and to expected_log, so the header must carry this date and
  // time.
  start.date = Date{1994, 3, 7};
  start.time = ClockTime{21, 7, 30, 50};
  ConsoleRun run(start);
  run.converse_in_working_folder();
  // An empty knowledge base greets with the empty text.
  EXPECT_EQ(read_file("mirdlek.log"), earlier + expected_log({reply("")}, start));
}

TEST(StartUp, GoesOnWithoutALogAndSaysSoUnderTheBanner) {
  ScratchDir dir;
  write_file("mirdlek.dat", "");
  // A directory of that name cannot be opened as a file for writing, so the log fails while the
  // knowledge base still loads.
  std::filesystem::create_directory("mirdlek.log");
  ConsoleRun run;
  run.converse_in_working_folder();
  // The warning takes row 5 and pushes the greeting from row 6 to row 7.
  EXPECT_EQ(run.screen_text(),
            "Korvath On-Line Ansobel Beta Test Version 0.1\n"
            "\n"
            "Please type in questions in English\n"
            "\n"
            "Warning: unable to open mirdlek.log; this conversation is not logged.\n"
            "\n"
            "EXPERT>\n"
            "\n"
            "Question?");
  EXPECT_TRUE(std::filesystem::is_empty("mirdlek.log"));
}

TEST(StartUp, RunningOutOfMemoryWhileLoadingStopsWithTheHeaderAloneInTheLog) {
  ScratchDir dir;
  const std::string long_greeting(776, 'x');
  write_file("mirdlek.dat", "1\n" + long_greeting + "\n");
  ConsoleRun run;
  // 776 characters and a terminator make 777 bytes. Armed only after long_greeting and the file
  // text are built, since long_greeting needs a block of that size itself.
  fail_allocation_of_size = long_greeting.size() + 1;
  run.converse_in_working_folder();
  // Read before the reset below, which would otherwise make it true in every case. The reset keeps
  // the expectations from tripping the failure themselves.
  bool allocation_was_made = fail_allocation_of_size == 0;
  fail_allocation_of_size = 0;
  EXPECT_TRUE(allocation_was_made) << "the greeting was never copied";
  EXPECT_EQ(run.screen_text(), "Reading data. Please wait....\n\nERROR: Out of memory!");
  // The header is there, so the log was opened before the greeting was stored.
  EXPECT_EQ(read_file("mirdlek.log"), expected_log({}));
}

TEST(StartUp, NoRoomForTheTopicTableStopsBeforeAnythingElseIsShown) {
  ScratchDir dir;
  write_file("mirdlek.dat", "");
  ConsoleRun run;
  // The match is exact: the table must be one block of this many topics with nothing added. If its
  // layout changes, nothing fails and the screen expectation below breaks.
  fail_allocation_of_size = kTopicCapacity * sizeof(Topic);
  run.converse_in_working_folder();
  fail_allocation_of_size = 0;
  EXPECT_EQ(run.screen_text(), "ERROR: Out of memory!");
  EXPECT_EQ(run.console.screen().cell(1, 1).bg, 0) << "the start-up colours come after the table";
  EXPECT_FALSE(std::filesystem::exists("mirdlek.log"));
}

// Remembers what each present showed, and answers the n-th question for
// signals with an ending signal, as the terminal does after Ctrl-C.
class LoadWatchingBackend : public MemoryBackend {
 public:
  void present(Screen& screen) override {
    MemoryBackend::present(screen);
    shown.push_back(test_support::screen_text(screen));
  }
  // The count rises before the comparison, so the first question is number 1 and an end_at of 0
  // never matches.
  void take_signals() override {
    if (++asked == end_at) throw RunEnded{};
  }
  std::vector<std::string> shown;  // the screen at each present
  int asked = 0;                   // questions for signals so far
  int end_at = 0;                  // the one answered by an ending signal; 0: none
};

// The backend is declared before the console because the console is built on it. The record
// belongs to this struct, so it can be read after the run's folder and sources are gone.
struct WatchedRun {
  void converse_in_working_folder() {
    WorkingFolder folder;
    RunSources sources = folder.sources();
    converse(console, sources, &record);
  }
  LoadWatchingBackend backend;
  Console console{backend};
  test_support::RunRecord record;
};

// Tens of thousands of comment lines, which take the loader a while.
std::string long_knowledge_base() {
  std::string bytes = "1\nHello.\n";
  for (int i = 0; i < 50000; ++i) bytes += "; a comment line the loader passes over\n";
  // The only topic comes after all the comments, so a topic_count of 1 proves that the load
  // reached the end.
  return bytes + "\nPRINTER\n1\nIs it on?\n";
}

TEST(StartUp, ShowsTheReadingMessageBeforeTheLoadBegins) {
  ScratchDir dir;
  write_file("mirdlek.dat", long_knowledge_base());
  WatchedRun run;
  run.converse_in_working_folder();
  // front() on an empty vector is undefined, so the test must stop here if nothing was presented.
  ASSERT_FALSE(run.backend.shown.empty());
  EXPECT_EQ(run.backend.shown.front(), "Reading data. Please wait....");
  EXPECT_GT(run.backend.asked, 0) << "the load never asked for signals";
  EXPECT_EQ(run.record.topic_count, 1);
}

TEST(StartUp, AnEndingSignalDuringTheLoadEndsTheRunThere) {
  ScratchDir dir;
  write_file("mirdlek.dat", long_knowledge_base());
  WatchedRun run;
  run.backend.end_at = 1;
  run.converse_in_working_folder();
  // The count is still unset, not zero: the run ended before the load could report one.
  EXPECT_EQ(run.record.topic_count, std::nullopt) << "the load went on to the end";
  EXPECT_EQ(test_support::screen_text(run.console.screen()), "Reading data. Please wait....");
  EXPECT_EQ(read_file("mirdlek.log"), expected_log({}));
}

}  // namespace
}  // namespace mirdlek
