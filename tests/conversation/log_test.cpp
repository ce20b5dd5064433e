#include "conversation/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "conversation/conversation_fixture.h"

namespace mirdlek {
namespace {

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

const std::string kStars(34, '*');

TEST(LogHeader, IsWrittenByteForByteWithCrLfLineEnds) {
  EXPECT_EQ(ConversationLog::header_entry(Date{1994, 3, 7}, ClockTime{9, 5, 42, 17}),
            kStars + "\r\nDATE: 07/03/1994\r\nTIME: 09:05\r\nMirdlek\r\n" + kStars + "\r\n\r\n");
}

TEST(LogHeader, PadsDayMonthHourMinuteToTwoDigitsAndTheYearToFour) {
  struct Case {
    Date date;
    ClockTime time;
    std::string date_line, time_line;
  } cases[] = {
      {{2024, 3, 7}, {9, 5, 0, 0}, "DATE: 07/03/2024", "TIME: 09:05"},
      {{1999, 12, 31}, {23, 59, 59, 99}, "DATE: 31/12/1999", "TIME: 23:59"},
      {{2000, 1, 1}, {0, 0, 0, 0}, "DATE: 01/01/2000", "TIME: 00:00"},
      {{987, 10, 10}, {12, 30, 0, 0}, "DATE: 10/10/0987", "TIME: 12:30"},
      {{12345, 2, 29}, {7, 7, 0, 0}, "DATE: 29/02/12345", "TIME: 07:07"},
  };
  for (const Case& c : cases) {
    std::string header = ConversationLog::header_entry(c.date, c.time);
    EXPECT_NE(header.find("\r\n" + c.date_line + "\r\n" + c.time_line + "\r\n"), std::string::npos)
        << header;
  }
}

TEST(LogEntries, StoreEveryLineFeedAsCrLfAndLeaveCarriageReturnsAlone) {
  struct Case {
    std::string entry, expected;
  } cases[] = {
      {ConversationLog::question_entry("Where is the Printer "),
       "Question> Where is the Printer \r\n\r\n"},
      {ConversationLog::question_entry(""), "Question> \r\n\r\n"},
      {ConversationLog::reply_entry("EXPERT", "Is it on?"), "EXPERT> Is it on?\r\n\r\n"},
      {ConversationLog::reply_entry("EXPERT", ""), "EXPERT> \r\n\r\n"},
      // A reply that ends in its own CR LF: 13, 13, 10, then two more pairs.
      {ConversationLog::reply_entry("EXPERT", "Nothing more\r\n"),
       "EXPERT> Nothing more\r\r\n\r\n\r\n"},
      // The farewell ends in two line feeds: four line ends close the entry.
      {ConversationLog::reply_entry("EXPERT", "Thankyou.\n\n"),
       "EXPERT> Thankyou.\r\n\r\n\r\n\r\n"},
      // The line break a knowledge base writes is line feed then carriage return.
      {ConversationLog::reply_entry("EXPERT", "one\n\rtwo"), "EXPERT> one\r\n\rtwo\r\n\r\n"},
      // Display-time tokens and high bytes are stored as they stand.
      {ConversationLog::reply_entry("EXPERT", "Wait*DELAY* \x82*BYE*after"),
       "EXPERT> Wait*DELAY* \x82*BYE*after\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry, c.expected);
}

// A log read with cat must not act on the terminal: control bytes other than
// the line ends are stored as cat -v shows them.
TEST(LogEntries, StoreControlBytesOtherThanLineEndsInCaretNotation) {
  struct Case {
    std::string entry, expected;
  } cases[] = {
      {ConversationLog::reply_entry("EXPERT", "\x1b]0;title\x07\x1b[2J"),
       "EXPERT> ^[]0;title^G^[[2J\r\n\r\n"},
      {ConversationLog::reply_entry("EXPERT", std::string("\x01\x08\t\x1a\x1f\x7f\0", 7)),
       "EXPERT> ^A^H^I^Z^_^?^@\r\n\r\n"},
      // Line ends stay, and so does every byte from 128 up.
      {ConversationLog::reply_entry("EXPERT", "one\n\rtwo \x80\x9b\xff"),
       "EXPERT> one\r\n\rtwo \x80\x9b\xff\r\n\r\n"},
      {ConversationLog::question_entry("a\x1b[6n "), "Question> a^[[6n \r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry, c.expected);
}

// A UTF-8 terminal reads C2 followed by 80 to 9F as a C1 control (C2 9B is
// CSI): such a pair is stored as cat -v shows it. Every single byte from 128
// up stays, a lone C2 or 9B too: they are the code page's letters.
TEST(LogEntries, StoreUtf8C1ControlsAsCatVShowsThem) {
  struct Case {
    const char* name;
    std::string text, stored;
  } cases[] = {
      {"csi",
       "\xc2\x9b"
       "2J",
       "M-BM-^[2J"},
      {"first and last", "\xc2\x80 \xc2\x9f", "M-BM-^@ M-BM-^_"},
      {"osc and st",
       "\xc2\x9d"
       "0;x\xc2\x9c",
       "M-BM-^]0;xM-BM-^\\"},
      {"lead twice", "\xc2\xc2\x9b", "\xc2M-BM-^["},
      {"lead before a letter of the code page", "\xc2\xa0\xc2\xc3\xc2\x7f",
       "\xc2\xa0\xc2\xc3\xc2^?"},
      {"lead at the end", "box \xc2", "box \xc2"},
      {"lone c1 bytes", "\x9b\x80\x9f\xc3\x9b\xe2\x80\x9b", "\x9b\x80\x9f\xc3\x9b\xe2\x80\x9b"},
      {"lead before a line end", "\xc2\n\xc2\r", "\xc2\r\n\xc2\r"},
      {"lead before a control byte", "\xc2\x1b[0m", "\xc2^[[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConversationLog::reply_entry("EXPERT", c.text), "EXPERT> " + c.stored + "\r\n\r\n")
        << c.name;
    EXPECT_EQ(ConversationLog::question_entry(c.text), "Question> " + c.stored + "\r\n\r\n")
        << c.name;
  }
}

TEST(LogFile, AppendsAfterEarlierRunsAndWritesEachEntryAsItIsMade) {
  ScratchDir dir;
  const std::string earlier = "an earlier run\r\n\r\n";
  write_file("mirdlek.log", earlier);
  const Date date{2024, 3, 7};
  const ClockTime time{9, 5, 0, 0};

  ConversationLog log;
  ASSERT_TRUE(log.log_open("mirdlek.log", date, time));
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

TEST(LogFile, TwoRunsInOneFolderAppendWholeEntriesWithoutOverwritingEachOther) {
  ScratchDir dir;
  const Date date{2024, 3, 7};
  ConversationLog first, second;
  ASSERT_TRUE(first.log_open("mirdlek.log", date, ClockTime{9, 5, 0, 0}));
  ASSERT_TRUE(second.log_open("mirdlek.log", date, ClockTime{9, 6, 0, 0}));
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

// A conversation is private, as a shell's history is.
TEST(LogFile, IsCreatedReadableAndWritableByItsOwnerAlone) {
  ScratchDir dir;
  mode_t previous = ::umask(0);
  ConversationLog log;
  bool opened = log.log_open("mirdlek.log", Date{2024, 3, 7}, ClockTime{});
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
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [] { std::filesystem::create_directory("mirdlek.log"); }},
      {"a link to a file",
       [] {
         write_file("victim", "the victim's file\n");
         std::filesystem::create_symlink("victim", "mirdlek.log");
       }},
      {"a dangling link", [] { std::filesystem::create_symlink("victim", "mirdlek.log"); }},
      {"a link to a terminal", [] { std::filesystem::create_symlink("/dev/tty", "mirdlek.log"); }},
      {"a link to a device", [] { std::filesystem::create_symlink("/dev/full", "mirdlek.log"); }},
      // Nobody reads it: opening for writing would wait for a reader.
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("mirdlek.log", 0600), 0); }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.plant();
    std::string victim_before = read_file("victim");
    ConversationLog log;
    EXPECT_FALSE(log.log_open("mirdlek.log", Date{2024, 3, 7}, ClockTime{})) << c.what;
    EXPECT_FALSE(log.is_open()) << c.what;
    log.log_question("hello ");
    log.log_reply("EXPERT", "Hi.");
    EXPECT_EQ(read_file("victim"), victim_before) << c.what;
    EXPECT_EQ(std::filesystem::exists("victim"), !victim_before.empty()) << c.what;
  }
  ScratchDir dir;
  ConversationLog log;
  EXPECT_FALSE(log.log_open("no-such-folder/mirdlek.log", Date{2024, 3, 7}, ClockTime{}));
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

// A FIFO that a reader holds open would take the entries until its reader
// stops reading, and then hold the run for good.
TEST(LogFile, ThatIsAFifoWithAReaderIsNotUsed) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("mirdlek.log", 0600), 0);
  int reader = ::open("mirdlek.log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ConversationLog log;
  EXPECT_FALSE(log.log_open("mirdlek.log", Date{2024, 3, 7}, ClockTime{}));
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing may reach the FIFO";
  ::close(reader);
}

TEST(LogFile, OwnedByAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ScratchDir dir;
  write_file("mirdlek.log", "another user's log\r\n");
  ASSERT_EQ(::chown("mirdlek.log", 65534, 65534), 0);
  ConversationLog log;
  EXPECT_FALSE(log.log_open("mirdlek.log", Date{2024, 3, 7}, ClockTime{}));
  EXPECT_EQ(read_file("mirdlek.log"), "another user's log\r\n");
}

// The file may grow no further than this many bytes: writes past the
// limit fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_handler_);
  }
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
  FileSizeLimit limit(header.size() + greeting.size() + 4);
  ConversationLog log;
  int notices = 0;
  log.on_write_failure([&notices] { ++notices; });
  ASSERT_TRUE(log.log_open("mirdlek.log", date, ClockTime{}));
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
  EXPECT_EQ(read_file("mirdlek.log").substr(0, header.size() + greeting.size()), header + greeting);
}

TEST(LogFile, WhoseHeaderCannotBeWrittenIsNotOpened) {
  ScratchDir dir;
  write_file("mirdlek.log", "full");
  FileSizeLimit limit(4);
  ConversationLog log;
  EXPECT_FALSE(log.log_open("mirdlek.log", Date{2024, 3, 7}, ClockTime{}));
  EXPECT_TRUE(log.write_failed());
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(read_file("mirdlek.log"), "full");
}

}  // namespace
}  // namespace mirdlek
