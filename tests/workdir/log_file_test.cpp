/*
 * Tests the conversation log on real files: a ConversationLog forms the entries and a LogFile puts
 * them into a file in a scratch directory. A test prepares what stands under the log's name, opens
 * the log, makes entries and reads the bytes back. The LogFile is declared before the log that is
 * given its address, so it outlives it, and entries reach the file only after log_open has
 * succeeded. The cases cover appending, the mode of a new file, names that are refused and writes
 * that fail.
 */
#include "workdir/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "conversation/log.h"
#include "support/files.h"

namespace mirdlek {
namespace {

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

TEST(LogFile, AppendsAfterEarlierRunsAndWritesEachEntryAsItIsMade) {
  ScratchDir dir;
  const std::string earlier = "an earlier run\r\n\r\n";
  write_file("mirdlek.log", earlier);
  const Date date{2024, 3, 7};
  const ClockTime time{9, 5, 0, 0};

  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  ASSERT_TRUE(log.log_open(date, time));
  EXPECT_TRUE(log.is_open());
  std::string expected = earlier + ConversationLog::header_entry(date, time);
  EXPECT_EQ(read_file("mirdlek.log"), expected);

  log.log_reply("EXPERT", "Hello.");
  log.log_question("hi ");
  expected += "EXPERT> Hello.\r\n\r\nQuestion> hi \r\n\r\n";
  EXPECT_EQ(read_file("mirdlek.log"), expected) << "entries must reach the file before close";

  log.close();
  EXPECT_FALSE(log.is_open());
  log.log_question("after close ");
  EXPECT_EQ(read_file("mirdlek.log"), expected);
}

// The first run writes again after the second has added its header. A run that kept its own write
// position would put its question over that header; the expected text follows the order of the
// calls.
TEST(LogFile, TwoRunsInOneFolderAppendWholeEntriesWithoutOverwritingEachOther) {
  ScratchDir dir;
  const Date date{2024, 3, 7};
  LogFile first_file("mirdlek.log"), second_file("mirdlek.log");
  ConversationLog first(&first_file), second(&second_file);
  ASSERT_TRUE(first.log_open(date, ClockTime{9, 5, 0, 0}));
  ASSERT_TRUE(second.log_open(date, ClockTime{9, 6, 0, 0}));
  first.log_question("from the first ");
  second.log_question("from the second ");
  first.log_reply("EXPERT", "first reply");
  EXPECT_EQ(read_file("mirdlek.log"),
            ConversationLog::header_entry(date, ClockTime{9, 5, 0, 0}) +
                ConversationLog::header_entry(date, ClockTime{9, 6, 0, 0}) +
                "Question> from the first \r\n\r\n"
                "Question> from the second \r\n\r\n"
                "EXPERT> first reply\r\n\r\n");
}

// A full disk may have cut the last entry of an earlier run: the new run's
// header starts on a line of its own, and the cut entry stays as it was.
TEST(LogFile, StartsTheRunOnALineOfItsOwnAfterALogThatEndsInsideALine) {
  const Date date{2024, 3, 7};
  const ClockTime time{9, 5, 0, 0};
  const std::string header = ConversationLog::header_entry(date, time);
  // A line break is added unless the log is empty or its last byte is LF. After "Hi.\r" a full CR
  // LF follows, so the CR stands there twice and no earlier byte changes.
  struct Case {
    const char* what;
    std::string earlier, expected;
  } cases[] = {
      {"cut inside an entry", "EXPERT> A08", "EXPERT> A08\r\n" + header},
      {"cut between CR and LF", "EXPERT> Hi.\r", "EXPERT> Hi.\r\r\n" + header},
      {"whole", "EXPERT> Hi.\r\n\r\n", "EXPERT> Hi.\r\n\r\n" + header},
      {"empty", "", header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so that the log of the case before is not appended to.
    ScratchDir dir;
    write_file("mirdlek.log", c.earlier);
    LogFile file("mirdlek.log");
    ConversationLog log(&file);
    ASSERT_TRUE(log.log_open(date, time));
    log.log_question("hi ");
    EXPECT_EQ(read_file("mirdlek.log"), c.expected + "Question> hi \r\n\r\n");
  }
}

// A log its user may write but not read still takes the entries.
TEST(LogFile, ThatCannotBeReadIsStillAppendedTo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  write_file("mirdlek.log", "cut");
  ASSERT_EQ(::chmod("mirdlek.log", 0200), 0);
  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  EXPECT_TRUE(log.log_open(Date{2024, 3, 7}, ClockTime{}));
  log.close();
  ASSERT_EQ(::chmod("mirdlek.log", 0600), 0);
  EXPECT_EQ(read_file("mirdlek.log"),
            "cut" + ConversationLog::header_entry(Date{2024, 3, 7}, ClockTime{}));
}

// A conversation is private, as a shell's history is.
TEST(LogFile, IsCreatedReadableAndWritableByItsOwnerAlone) {
  ScratchDir dir;
  // With the mask at 0 the file shows the very mode it was created with; a mask such as 077 would
  // hide one that is too wide. The mask belongs to the process, so it is put back before
  // ASSERT_TRUE, which may leave the function.
  mode_t previous = ::umask(0);
  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  bool opened = log.log_open(Date{2024, 3, 7}, ClockTime{});
  ::umask(previous);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::filesystem::status("mirdlek.log").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The folder may be writable by others, who can plant anything under the
// log's name: only a regular file of the user running the program is used.
TEST(LogFile, ThatCannotBeUsedStaysClosedAndWritesNothing) {
  struct Case {
    const char* what;
    // Runs inside the case's scratch directory before the log is built. A failed ASSERT in it
    // leaves only the lambda, not the test.
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [] { std::filesystem::create_directory("mirdlek.log"); }},
      {"a link to a file",
       [] {
         write_file("victim", "the victim's file\n");
         std::filesystem::create_symlink("victim", "mirdlek.log");
       }},
      {"a dangling link", [] { std::filesystem::create_symlink("victim", "mirdlek.log"); }},
      // The other name may be any file of the user's, as a link's target may.
      {"a second name of a file",
       [] {
         write_file("victim", "the victim's file\n");
         std::filesystem::create_hard_link("victim", "mirdlek.log");
       }},
      {"a link to a terminal", [] { std::filesystem::create_symlink("/dev/tty", "mirdlek.log"); }},
      {"a link to a device", [] { std::filesystem::create_symlink("/dev/full", "mirdlek.log"); }},
      // Nobody reads it: opening for writing would wait for a reader.
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("mirdlek.log", 0600), 0); }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.plant();
    std::string victim_before = read_file("victim");
    LogFile file("mirdlek.log");
    ConversationLog log(&file);
    EXPECT_FALSE(log.log_open(Date{2024, 3, 7}, ClockTime{})) << c.what;
    EXPECT_FALSE(log.is_open()) << c.what;
    log.log_question("hello ");
    log.log_reply("EXPERT", "Hi.");
    EXPECT_EQ(read_file("victim"), victim_before) << c.what;
    // Where the case made no victim, victim_before is empty and the file must still be missing.
    // This catches the dangling link: creating a file through it could leave an empty "victim",
    // which comparing contents alone would miss.
    EXPECT_EQ(std::filesystem::exists("victim"), !victim_before.empty()) << c.what;
  }
  ScratchDir dir;
  LogFile file("no-such-folder/mirdlek.log");
  ConversationLog log(&file);
  EXPECT_FALSE(log.log_open(Date{2024, 3, 7}, ClockTime{}));
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

// A FIFO that a reader holds open would take the entries until its reader
// stops reading, and then hold the run for good.
TEST(LogFile, ThatIsAFifoWithAReaderIsNotUsed) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("mirdlek.log", 0600), 0);
  // O_NONBLOCK lets this open return without a writer. With a reader present, opening for writing
  // would succeed as well, so the refusal has to rest on the kind of file.
  int reader = ::open("mirdlek.log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  EXPECT_FALSE(log.log_open(Date{2024, 3, 7}, ClockTime{}));
  char byte;
  // read gives 0 when no writer has the FIFO open and -1 when one has but wrote nothing; 1 would
  // mean a byte of the log came through.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing may reach the FIFO";
  ::close(reader);
}

// Root can write the file whatever its owner or mode, so the refusal here does not come from
// missing permission.
TEST(LogFile, OwnedByAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ScratchDir dir;
  write_file("mirdlek.log", "another user's log\r\n");
  ASSERT_EQ(::chown("mirdlek.log", 65534, 65534), 0);
  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  EXPECT_FALSE(log.log_open(Date{2024, 3, 7}, ClockTime{}));
  EXPECT_EQ(read_file("mirdlek.log"), "another user's log\r\n");
}

// The file may grow no further than this many bytes: writes past the
// limit fail as on a full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit drops, because by default it ends the process; once
  // ignored, the write fails with an error instead. Only the soft limit changes, so the destructor
  // can raise it again without privileges. Both settings hold for the whole process.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit is lifted while the signal is still ignored, the reverse of the order in the
  // constructor.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_handler_);
  }
  // A copy would restore the saved settings a second time, perhaps while another limit is in
  // force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t saved_handler_ = SIG_DFL;
};

TEST(LogFile, ThatCannotBeWrittenSaysSoOnceAndThenWritesNothing) {
  ScratchDir dir;
  const Date date{2024, 3, 7};
  const std::string header = ConversationLog::header_entry(date, ClockTime{});
  const std::string greeting = ConversationLog::reply_entry("EXPERT", "Hello.");
  // Room for the header, the greeting and 4 bytes more, so the question entry that follows cannot
  // be written whole.
  FileSizeLimit limit(header.size() + greeting.size() + 4);
  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  int notices = 0;
  log.on_write_failure([&notices] { ++notices; });
  ASSERT_TRUE(log.log_open(date, ClockTime{}));
  log.log_reply("EXPERT", "Hello.");
  EXPECT_EQ(notices, 0);
  EXPECT_FALSE(log.write_failed());
  log.log_question("a question too long for the room left ");
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(log.write_failed());
  EXPECT_FALSE(log.is_open());
  log.log_reply("EXPERT", "Hi.");
  log.log_question("x ");
  EXPECT_EQ(notices, 1);
  // Only the two whole entries are compared, as a few bytes of the question may stand behind them.
  EXPECT_EQ(read_file("mirdlek.log").substr(0, header.size() + greeting.size()), header + greeting);
}

TEST(LogFile, WhoseHeaderCannotBeWrittenIsNotOpened) {
  ScratchDir dir;
  write_file("mirdlek.log", "full");
  // "full" already takes up the 4 bytes, so neither a line break nor the header can be added. The
  // file has to be written before the limit is set.
  FileSizeLimit limit(4);
  LogFile file("mirdlek.log");
  ConversationLog log(&file);
  EXPECT_FALSE(log.log_open(Date{2024, 3, 7}, ClockTime{}));
  EXPECT_TRUE(log.write_failed());
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(read_file("mirdlek.log"), "full");
}

}  // namespace
}  // namespace mirdlek
