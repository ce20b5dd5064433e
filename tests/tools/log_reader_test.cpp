/*
 * Reads conversation logs back into entries and checks the kind, line and text of each, or the
 * line and message of the error. Most of the bytes come from ConversationLog's own entry
 * functions, so writer and reader are tested against each other. read_all runs the reader to the
 * end, and summary shortens each entry to a string. An entry that breaks off is given marked as
 * cut, while foreign or malformed bytes throw LogFormatError.
 */
#include "log_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "conversation/log.h"

namespace mirdlek {
namespace {

// The bytes the program writes, made by the log's own writer.
std::string header(int hour = 9, int minute = 5) {
  ClockTime time;
  time.hour = static_cast<uint8_t>(hour);
  time.minute = static_cast<uint8_t>(minute);
  return ConversationLog::header_entry(Date{2024, 3, 7}, time);
}
std::string question(std::string_view text) {
  return ConversationLog::question_entry(text);
}
std::string reply(std::string_view text) {
  return ConversationLog::reply_entry("EXPERT", text);
}

// One entry as the reader gives it, in short: kind letter, line, text, and
// a star when it is cut short.
std::string summary(const LogEntry& entry) {
  std::string kind = entry.kind == LogEntry::Kind::Header     ? "H"
                     : entry.kind == LogEntry::Kind::Question ? "Q"
                                                              : "R";
  // A header is shown by its day and time without leading zeros: the 7th at 09:05 gives 7/9:5.
  std::string text = entry.kind == LogEntry::Kind::Header
                         ? std::to_string(entry.date.day) + "/" + std::to_string(entry.time.hour) +
                               ":" + std::to_string(entry.time.minute)
                         : entry.text;
  return kind + std::to_string(entry.line) + " " + text + (entry.cut ? " *" : "");
}

std::vector<std::string> read_all(const std::string& bytes) {
  std::istringstream in(bytes);
  LogReader reader(in);
  // next() gives an empty optional at the end of the log. A LogFormatError passes through to the
  // caller, which the refusal tests rely on.
  std::vector<std::string> entries;
  while (std::optional<LogEntry> entry = reader.next()) entries.push_back(summary(*entry));
  return entries;
}

struct ReadCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> entries;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class LogReaderReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LogReaderReads, EveryEntryWithItsLine) {
  EXPECT_EQ(read_all(GetParam().bytes), GetParam().entries);
}

const std::string kRun = header() + reply("Hello.") + question("where is it ") + reply("Here.");

// The cuts are counted in bytes. "EXPERT> " is 8, so 11 keep "Hel", and 16 keep the line with its
// CR LF but not the empty line that closes the entry; "Question> " is 10, so 15 keep "where". A
// header cut at 50 has its date but not its time, hence 0:0. Line feeds inside a reply shift what
// follows: three of them and the closing two put the next question at 7 + 5 = 12.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogReaderReads,
    ::testing::Values(
        ReadCase{"empty_file", "", {}},
        ReadCase{"one_run", kRun, {"H1 7/9:5", "R7 Hello.", "Q9 where is it ", "R11 Here."}},
        ReadCase{
            "two_runs",
            kRun + header(14, 30) + reply("Hi."),
            {"H1 7/9:5", "R7 Hello.", "Q9 where is it ", "R11 Here.", "H13 7/14:30", "R19 Hi."}},
        // A reply of several lines, empty ones among them, even one that
        // reads like a question of its own in the middle of a line.
        ReadCase{"reply_of_lines",
                 header() + reply("one\n\ntwo Question> x\n") + question("next "),
                 {"H1 7/9:5", "R7 one\n\ntwo Question> x\n", "Q12 next "}},
        // The fixed reply ends in its own CR LF, stored as CR CR LF.
        ReadCase{"carriage_return_kept",
                 header() + question("why ") + reply("No more\r\n") + question("so "),
                 {"H1 7/9:5", "Q7 why ", "R9 No more\r\n", "Q12 so "}},
        // The thank-you reply ends in two line feeds: four line ends.
        ReadCase{"farewell_four_line_ends",
                 header() + reply("") + reply("Thankyou.\n\n") + header(10, 0),
                 {"H1 7/9:5", "R7 ", "R9 Thankyou.\n\n", "H13 7/10:0"}},
        ReadCase{"caret_notation_stays", header() + reply("a\x1b[1mb"), {"H1 7/9:5", "R7 a^[[1mb"}},
        // A C1 control in UTF-8 is stored as cat -v shows it.
        ReadCase{"c1_control_notation_stays",
                 header() + reply("a\xc2\x9b"
                                  "1mb"),
                 {"H1 7/9:5", "R7 aM-BM-^[1mb"}},
        ReadCase{"reply_cut_at_the_end",
                 header() + reply("Hello.").substr(0, 11),
                 {"H1 7/9:5", "R7 Hel *"}},
        ReadCase{"reply_cut_after_its_line",
                 header() + reply("Hello.").substr(0, 16),
                 {"H1 7/9:5", "R7 Hello.\n *"}},
        ReadCase{"question_cut_at_the_end",
                 header() + question("where is").substr(0, 15),
                 {"H1 7/9:5", "Q7 where *"}},
        ReadCase{"header_cut_at_the_end", header().substr(0, 50), {"H1 7/0:0 *"}},
        ReadCase{"header_glued_to_a_cut_entry",
                 header() + reply("Hello.").substr(0, 11) + header(10, 0) + reply("Hi."),
                 {"H1 7/9:5", "R7 Hel *", "H7 7/10:0", "R13 Hi."}},
        ReadCase{"header_on_its_own_line_after_a_cut_entry",
                 header() + question("where is it ").substr(0, 15) + "\r\n" + header(10, 0),
                 {"H1 7/9:5", "Q7 where *", "H8 7/10:0"}},
        ReadCase{"header_after_a_question_without_reply",
                 header() + question("where ") + header(10, 0),
                 {"H1 7/9:5", "Q7 where ", "H9 7/10:0"}}),
    [](const auto& info) { return info.param.name; });

struct ErrorCase {
  std::string name;
  std::string bytes;
  int line;
  // Only the start of the message is compared, so its ending may change freely.
  std::string message_start;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.name;
}

class LogReaderRefuses : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LogReaderRefuses, WithTheLine) {
  try {
    read_all(GetParam().bytes);
    // FAIL records the failure and returns from the test, so this line is reached only when the
    // reader accepted the bytes.
    FAIL() << "read without an error";
  } catch (const LogFormatError& error) {
    EXPECT_EQ(error.line(), GetParam().line);
    EXPECT_EQ(std::string(error.what()).substr(0, GetParam().message_start.size()),
              GetParam().message_start)
        << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, LogReaderRefuses,
    ::testing::Values(
        ErrorCase{"foreign_text", "Dear diary,\r\n", 1, "not a mirdlek log"},
        ErrorCase{"entry_before_any_header", reply("Hello."), 1, "not a mirdlek log"},
        ErrorCase{"bare_line_feed", header() + "EXPERT> Hello.\n\n", 7, "the line ends in a bare"},
        ErrorCase{"raw_escape", header() + "EXPERT> a\x1b[2J\r\n\r\n", 7, "a raw control byte"},
        ErrorCase{"zero_byte", header() + std::string("EXPERT> a\0b\r\n\r\n", 15), 7,
                  "a raw control byte"},
        ErrorCase{"line_after_header", header() + "hello\r\n", 7, "not an entry"},
        ErrorCase{"line_after_question", header() + "Question> hi \r\nthere\r\n\r\n", 8,
                  "a question entry is one line"},
        ErrorCase{"question_not_normalised", header() + question("hi,  there"), 7,
                  "not a question as mirdlek logs it"},
        ErrorCase{"time_in_another_form", kRun + header(14, 30).replace(60, 5, "2:30pm"), 15,
                  "a run's header, but this row"},
        ErrorCase{"month_out_of_range",
                  ConversationLog::header_entry(Date{2024, 13, 7}, ClockTime{}), 2,
                  "a run's header with no such date"},
        ErrorCase{"line_too_long", header() + "EXPERT> " + std::string(9000, 'a') + "\r\n", 7,
                  "the line is longer"}),
    [](const auto& info) { return info.param.name; });

TEST(LoggedText, IsTheStoredFormWithLineFeeds) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the b
  // after the escape byte is one.
  EXPECT_EQ(logged_text_of("a\x1b"
                           "b\r\nc\n"),
            "a^[b\r\nc\n");
  // 0xc2 is the letter B, 0x42, with the high bit set, so it becomes M-B; 0x9b is the escape byte
  // 0x1b with the high bit set and becomes M-^[.
  EXPECT_EQ(logged_text_of("\xc2\x9b"
                           "2J"),
            "M-BM-^[2J");
}

}  // namespace
}  // namespace mirdlek
