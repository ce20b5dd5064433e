#include "conversation/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

TEST(LogFile, IsCreatedWithReadWriteForAllLessTheUmask) {
  ScratchDir dir;
  mode_t previous = ::umask(027);
  ConversationLog log;
  bool opened = log.log_open("mirdlek.log", Date{2024, 3, 7}, ClockTime{});
  ::umask(previous);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::filesystem::status("mirdlek.log").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

TEST(LogFile, ThatCannotBeOpenedStaysClosedAndWritesNothing) {
  ScratchDir dir;
  std::filesystem::create_directory("mirdlek.log");
  // A FIFO that nobody reads would hold the start up for ever.
  ASSERT_EQ(::mkfifo("unread.log", 0600), 0);
  for (const char* path : {"mirdlek.log", "no-such-folder/mirdlek.log", "unread.log"}) {
    ConversationLog log;
    EXPECT_FALSE(log.log_open(path, Date{2024, 3, 7}, ClockTime{})) << path;
    EXPECT_FALSE(log.is_open());
    log.log_question("hello ");
    log.log_reply("EXPERT", "Hi.");
  }
  EXPECT_TRUE(std::filesystem::is_directory("mirdlek.log"));
  EXPECT_TRUE(std::filesystem::is_empty("mirdlek.log"));
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

}  // namespace
}  // namespace mirdlek
