#include "conversation/log.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "conversation/log_sink.h"

namespace mirdlek {
namespace {

const std::string kStars(34, '*');

TEST(LogHeader, IsWrittenByteForByteWithCrLfLineEnds) {
  // The date is given year first but written day first, and the 42 seconds and 17 hundredths leave
  // no trace in the header.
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
  // Four digits are a minimum width for the year, not a cut: 987 gains a zero, while 12345 keeps
  // all five digits.
  for (const Case& c : cases) {
    std::string header = ConversationLog::header_entry(c.date, c.time);
    // The line ends around both lines are part of the search, so a stray digit or space at either
    // end of a line fails the match.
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
  // Caret notation flips bit 64 of the byte: 27 becomes 91, shown as ^[, 127 becomes 63, shown as
  // ^?, and 0 becomes 64, shown as ^@. The string that holds a zero byte is built with its length
  // of 7, because the constructor without a length would stop at the zero.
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

// A sink that keeps entries until it has taken `room` bytes, as a disk fills.
class FillingSink : public LogSink {
 public:
  explicit FillingSink(size_t room, bool opens = true) : room_(room), opens_(opens) {}
  bool open() override {
    ++opens;
    return opens_;
  }
  bool append(std::string_view bytes) override {
    if (kept.size() + bytes.size() > room_) return false;
    kept += bytes;
    return true;
  }
  void close() override { ++closes; }
  std::string kept;
  int opens = 0, closes = 0;

 private:
  size_t room_;
  bool opens_;
};

TEST(ConversationLog, WritesTheHeaderWhenOpenedAndEachEntryAsItIsMade) {
  const Date date{2024, 3, 7};
  MemoryLog sink;
  ConversationLog log(&sink);
  ASSERT_TRUE(log.log_open(date, ClockTime{9, 5, 0, 0}));
  log.log_reply("EXPERT", "Hello.");
  log.log_question("hi ");
  EXPECT_EQ(sink.bytes(), ConversationLog::header_entry(date, ClockTime{9, 5, 0, 0}) +
                              "EXPERT> Hello.\r\n\r\nQuestion> hi \r\n\r\n");
  log.close();
  log.log_question("after close ");
  EXPECT_EQ(sink.bytes().find("after close"), std::string::npos);
}

TEST(ConversationLog, WithoutASinkOrWithOneThatCannotBeUsedWritesNothing) {
  ConversationLog unlogged;
  EXPECT_TRUE(unlogged.log_open(Date{2024, 3, 7}, ClockTime{})) << "nothing to warn of";
  EXPECT_FALSE(unlogged.is_open());
  unlogged.log_question("hello ");

  FillingSink refusing(1000, false);
  ConversationLog log(&refusing);
  EXPECT_FALSE(log.log_open(Date{2024, 3, 7}, ClockTime{}));
  EXPECT_FALSE(log.write_failed());
  log.log_question("hello ");
  EXPECT_EQ(refusing.kept, "");
}

TEST(ConversationLog, ASinkThatStopsTakingEntriesIsToldOnceAndClosed) {
  const Date date{2024, 3, 7};
  const std::string header = ConversationLog::header_entry(date, ClockTime{});
  const std::string greeting = ConversationLog::reply_entry("EXPERT", "Hello.");
  FillingSink sink(header.size() + greeting.size() + 4);
  ConversationLog log(&sink);
  int notices = 0;
  log.on_write_failure([&notices] { ++notices; });
  ASSERT_TRUE(log.log_open(date, ClockTime{}));
  log.log_reply("EXPERT", "Hello.");
  EXPECT_EQ(notices, 0);
  log.log_question("a question too long for the room left ");
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(log.write_failed());
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(sink.closes, 1);
  log.log_reply("EXPERT", "Hi.");
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(sink.kept, header + greeting);
}

}  // namespace
}  // namespace mirdlek
