/*
 * Checks the path from the bytes of a knowledge-base file to the filled tables. KbReader splits
 * the file into lines, parse_count and unquote interpret single lines, and load_greetings followed
 * by load_topics fill the tables from one reader, so each goes on where the one before stopped.
 * The load helper runs this chain and records what the observer reports; summary turns the tables
 * into text that one comparison can check. Other tests make the read, a line hook or a copy fail
 * and check where the work stops.
 */
#include "knowledge/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "support/worked_example.h"

namespace mirdlek {
namespace {

using test_support::kWorkedExample;

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The bytes as a file opened for reading. A temporary file, since fmemopen
// refuses an empty buffer.
FilePtr file_of(const std::string& bytes) {
  // The system removes a tmpfile when it is closed, so the pointer's fclose is all the cleaning up
  // there is.
  FilePtr file(std::tmpfile(), &std::fclose);
  if (!file) throw std::runtime_error("no temporary file");
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Reading has to start at the first byte, and a stream also needs repositioning between writing
  // and reading.
  std::rewind(file.get());
  return file;
}

// Small chunk sizes let a test place the chunk boundaries inside lines.
std::vector<std::string> lines_of(const std::string& bytes, size_t chunk_size = 1 << 16) {
  FilePtr file = file_of(bytes);
  // The reader uses the stream it is given, so the file is declared first and outlives it.
  auto reader = std::make_unique<KbReader>(file.get(), chunk_size);
  std::vector<std::string> lines;
  std::string line;
  while (reader->read_kb_line(line)) lines.push_back(line);
  // Asking once more after the end must not restart the reading or give the last line again.
  EXPECT_FALSE(reader->read_kb_line(line)) << "the end of the file stays the end";
  return lines;
}

struct Loaded {
  std::unique_ptr<KnowledgeBase> kb = std::make_unique<KnowledgeBase>();
  std::vector<LineEvent> events;  // texts point into storage below
  // Held by pointer so that the strings stay put when the vector grows. A short string keeps its
  // characters inside itself, and moving it would leave the views in events pointing at nothing.
  std::vector<std::unique_ptr<std::string>> texts;
};

// The table is created first because load_topics writes into it. The hour decides the words that
// *timeofday* turns into; 9 gives the morning ones.
Loaded load(const std::string& bytes, int hour = 9) {
  Loaded loaded;
  create_topic_table(*loaded.kb);
  FilePtr file = file_of(bytes);
  auto reader = std::make_unique<KbReader>(file.get());
  LoadObserver observer = [&loaded](const LineEvent& event) {
    loaded.texts.push_back(std::make_unique<std::string>(event.text));
    loaded.events.push_back(event);
    // The event is copied first and its text then pointed at the stored copy, since the reader's
    // line is overwritten as the loading goes on.
    loaded.events.back().text = *loaded.texts.back();
  };
  load_greetings(*reader, *loaded.kb, hour, observer);
  load_topics(*reader, *loaded.kb, hour, observer);
  return loaded;
}

// Quotes make blanks at the ends and empty texts visible, and line breaks are spelled out so that
// they don't break up the summary.
std::string shown(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out + "'";
}

template <size_t N>
std::string shown_slots(const char* name, const std::array<Slot, N>& slots) {
  std::string out;
  // An absent slot prints nothing, while a present but empty one prints its index and ''. The
  // index also shows gaps, as in r0 and r2 with no r1.
  for (size_t i = 0; i < N; ++i)
    if (slots[i]) out += " " + std::string(name) + std::to_string(i) + shown(*slots[i]);
  return out;
}

// The tables in a few lines: counts, then each present slot by its index,
// then every topic record that holds anything, the one cut short included.
std::string summary(const KnowledgeBase& kb) {
  // The counts are printed as stored, so they may be negative or larger than the number of slots
  // shown.
  std::string out = "greetings " + std::to_string(kb.greeting_count) +
                    shown_slots("", kb.greetings) + "\n" + "nomatches " +
                    std::to_string(kb.nomatch_count) + shown_slots("", kb.nomatches) + "\n" +
                    "topics " + std::to_string(kb.topic_count) + "\n";
  // Runs over the whole table and not just topic_count records, so that a topic left incomplete by
  // the end of the file shows up as well.
  for (size_t i = 0; i < kb.topics.size(); ++i) {
    const Topic& topic = kb.topics[i];
    std::string fields;
    if (topic.context) fields += " ctx" + shown(*topic.context);
    if (topic.keyword) fields += " kw" + shown(*topic.keyword);
    fields += shown_slots("a", topic.aliases) + shown_slots("r", topic.responses);
    if (!fields.empty()) out += std::to_string(i) + fields + "\n";
  }
  return out;
}

const char* const kWorkedExampleTables =
    "greetings 2 0'Hello. How can I help you?'\n"
    "nomatches 1 0'I am not sure I follow you.'\n"
    "topics 2\n"
    "0 kw'PRINTER' a0' PRINTS ' r0'Is the printer switched on?' r1'Is the cable plugged in?'\n"
    "1 ctx'Is the printer switched on?' kw'YES' r0'Then try printing a test page.'\n";

TEST(LoaderTest, WorkedExampleFillsTheTables) {
  Loaded loaded = load(kWorkedExample);
  EXPECT_EQ(summary(*loaded.kb), kWorkedExampleTables);
  EXPECT_FALSE(loaded.kb->topics[0].context) << "an empty context line leaves it absent";
  EXPECT_FALSE(loaded.kb->greetings[1]) << "a comment in the block leaves its slot absent";
}

TEST(LoaderTest, WorkedExampleReportsEveryLine) {
  struct Expected {
    int line;
    LineRole role;
    int topic, slot;
  };
  const Expected expected[] = {
      {1, LineRole::Comment, -1, -1},       {2, LineRole::GreetingCount, -1, -1},
      {3, LineRole::Greeting, -1, 0},       {4, LineRole::GreetingComment, -1, 1},
      {5, LineRole::NoMatchHeader, -1, -1}, {6, LineRole::NoMatchCount, -1, -1},
      {7, LineRole::NoMatch, -1, 0},        {8, LineRole::Context, 0, -1},
      {9, LineRole::Keyword, 0, -1},        {10, LineRole::Alias, 0, 0},
      {11, LineRole::Attribute, 0, -1},     {12, LineRole::ResponseCount, 0, -1},
      {13, LineRole::Response, 0, 0},       {14, LineRole::Response, 0, 1},
      {15, LineRole::Context, 1, -1},       {16, LineRole::Keyword, 1, -1},
      {17, LineRole::ResponseCount, 1, -1}, {18, LineRole::Response, 1, 0},
  };
  Loaded loaded = load(kWorkedExample);
  // Must stop the test when the sizes differ, as the loop below indexes events by the expected
  // table.
  ASSERT_EQ(loaded.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.events[i].line_number, expected[i].line);
    EXPECT_EQ(loaded.events[i].role, expected[i].role);
    EXPECT_EQ(loaded.events[i].topic, expected[i].topic);
    EXPECT_EQ(loaded.events[i].slot, expected[i].slot);
  }
  EXPECT_EQ(loaded.events[9].text, "*ALIAS* \" PRINTS \"") << "the line as read, quotes and all";
}

TEST(LoaderTest, CrLfFileLoadsLikeTheLineFeedOne) {
  std::string crlf;
  // Puts a carriage return before every line feed. The tables must come out the same, so no
  // carriage return may reach a stored text.
  for (const char* c = kWorkedExample; *c; ++c)
    crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
  EXPECT_EQ(summary(*load(crlf).kb), kWorkedExampleTables);
}

struct LoadCase {
  const char* name;
  // A std::string, not a character pointer, because some files contain zero bytes and need an
  // explicit length.
  std::string file;
  const char* tables;
};

// A topic is counted only once its announced responses have been read. That is why a file ending
// early can show "topics 1" and still list fields for record 1.
TEST(LoaderTest, EdgeCases) {
  // Lines are taken by position, so one line too many shifts the rest. With an extra blank line
  // after topic A, the first blank is the context, the second is the keyword, B is read as the
  // count 0, and the "0" meant as B's count becomes the context of record 2. In the second
  // no-match block, the comment leaves A in slot 0, Y replaces B in slot 1, and C to E stay
  // although the count drops to 2.
  const LoadCase cases[] = {
      {"empty file", "", "greetings 0\nnomatches 0\ntopics 0\n"},
      {"only comments", "; a\n; b\n", "greetings 0\nnomatches 0\ntopics 0\n"},
      {"no greeting block: the first line is taken as the count", "PRINTER\n1\nIs it on?\n",
       "greetings 0\nnomatches 0\ntopics 0\n0 ctx'1' kw'Is it on?'\n"},
      {"file ends inside the greeting block", "3\nHi\n",
       "greetings 3 0'Hi'\nnomatches 0\ntopics 0\n"},
      {"final line without a line feed", "0\n\nKW\n1\nLast words",
       "greetings 0\nnomatches 0\ntopics 1\n0 kw'KW' r0'Last words'\n"},
      {"NOMATCH and a blank is a context line", "0\nNOMATCH \nKW\n0\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 ctx'NOMATCH ' kw'KW'\n"},
      {"nomatch in small letters is a context line", "0\nnomatch\nKW\n0\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 ctx'nomatch' kw'KW'\n"},
      {"comment right after NOMATCH is its count line",
       "0\nNOMATCH\n; sorry lines\nSorry.\nKW\n0\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 ctx'Sorry.' kw'KW'\n"},
      {"comments before a record and before the keyword are skipped",
       "0\n; first\n\n; note\nKW\n0\n", "greetings 0\nnomatches 0\ntopics 1\n0 kw'KW'\n"},
      {"an extra blank line after a topic starts a topic with an empty keyword",
       "0\n\nA\n1\nR\n\n\nB\n0\n",
       "greetings 0\nnomatches 0\ntopics 2\n0 kw'A' r0'R'\n1 kw''\n2 ctx'0'\n"},
      {"blank line where an attribute was meant is the count line", "0\n\nKW\n\n1\nR\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 kw'KW'\n1 ctx'1' kw'R'\n"},
      {"comment among the responses leaves its slot absent", "0\n\nKW\n3\nA\n; not yet\nC\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 kw'KW' r0'A' r2'C'\n"},
      {"file ends inside the responses", "0\n\nA\n0\n\nB\n2\nR\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 kw'A'\n1 kw'B' r0'R'\n"},
      {"second no-match block replaces the slots it reaches",
       "0\nNOMATCH\n5\nA\nB\nC\nD\nE\nNOMATCH\n2\n; keep A\nY\n",
       "greetings 0\nnomatches 2 0'A' 1'Y' 2'C' 3'D' 4'E'\ntopics 0\n"},
      {"Ctrl-Z ends the file", std::string("1\nHi\x1a there\nNOMATCH\n1\nX\n"),
       "greetings 1 0'Hi'\nnomatches 0\ntopics 0\n"},
      {"Ctrl-Z alone on a line", std::string("1\nHi\n\x1a\nNOMATCH\n1\nX\n"),
       "greetings 1 0'Hi'\nnomatches 0\ntopics 0\n"},
      {"alias lines: only the exact prefix with its blank",
       "0\n\nKW\n*ALIAS* one\n*alias* two\n*ALIAS*three\n*ALIAS* \n* other\n; note\n"
       "*ALIAS* \"\"\n0\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 kw'KW' a0'one' a1'' a2''\n"},
      {"the quote rule on keywords and aliases only",
       "0\n\"X\"\n\"PRI\"NT\n*ALIAS* \"\"\"A\"B\n1\n\"Quoted\"\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 ctx'\"X\"' kw'PRI' a0'A' r0'\"Quoted\"'\n"},
      {"letter case is kept", "0\n\nprinter\n*ALIAS* Disk\n0\n",
       "greetings 0\nnomatches 0\ntopics 1\n0 kw'printer' a0'Disk'\n"},
      {"tokens expand in greetings, no-match and response lines only",
       "1\nGood *timeofday*.*LF*\nNOMATCH\n1\n*TIMEOFDAY*?\n*LF*\n*TIMEOFDAY*\n*ALIAS* *lf*\n1\n"
       "*LF*\n",
       "greetings 1 0'Good morning.\\n\\r'\nnomatches 1 0'MORNING?'\ntopics 1\n"
       "0 ctx'*LF*' kw'*TIMEOFDAY*' a0'*lf*' r0'\\n\\r'\n"},
      {"count words after the number", "2 greetings\nA\nB\n",
       "greetings 2 0'A' 1'B'\nnomatches 0\ntopics 0\n"},
      {"negative count announces no lines", "-3\nNOMATCH\n1\nX\n",
       "greetings -3\nnomatches 1 0'X'\ntopics 0\n"},
      {"count past 16 bits wraps: 65537 is 1", "65537\nHi\n",
       "greetings 1 0'Hi'\nnomatches 0\ntopics 0\n"},
      {"count past 16 bits wraps: 40000 is negative", "40000\nA\nKW\n0\n",
       "greetings -25536\nnomatches 0\ntopics 1\n0 ctx'A' kw'KW'\n"},
      {"zero byte ends the text of its line", std::string("1\nHel\0lo\nNOMATCH\0 junk\n1\nX\n", 27),
       "greetings 1 0'Hel'\nnomatches 1 0'X'\ntopics 0\n"},
  };
  // Each case loads into new tables, so nothing carries over from the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary(*load(c.file).kb), c.tables);
  }
}

// The lines are those the reader hands out, which can be more than the file's own when a long line
// is split.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(KbReaderTest, SplitsTheFileIntoLines) {
  // One read takes at most 998 characters, line feed included. With 997 letters the line feed
  // still fits. With 998 it is left for the next read, which returns an empty line.
  const std::string x998(998, 'x');
  const ReadCase cases[] = {
      {"empty", "", {}},
      {"one line feed", "\n", {""}},
      {"without a final line feed", "a\nb", {"a", "b"}},
      {"carriage returns dropped anywhere", "a\r\nb\rc\r\n\r", {"a", "bc"}},
      {"only carriage returns", "\r\r", {}},
      {"Ctrl-Z ends the file mid-line",
       "ab\x1a"
       "cd\nef\n",
       {"ab"}},
      {"Ctrl-Z at a line start",
       "ab\n\x1a"
       "cd\n",
       {"ab"}},
      {"997 characters and a line feed are one line",
       std::string(997, 'x') + "\nb",
       {std::string(997, 'x'), "b"}},
      {"998 characters and a line feed leave an empty line", x998 + "\nb", {x998, "", "b"}},
      {"longer lines come in pieces", x998 + x998 + "yz\n", {x998, x998, "yz"}},
      {"carriage returns do not count toward the limit",
       std::string(500, 'x') + "\r" + std::string(497, 'x') + "\n",
       {std::string(997, 'x')}},
      {"zero byte ends the text, the rest of the read passed over",
       std::string("ab\0cd\nef", 8),
       {"ab", "ef"}},
      {"zero byte counts toward the limit", std::string(1, '\0') + x998 + "\n", {"", "x"}},
      {"Ctrl-Z after a zero byte still ends the file",
       std::string("a\0b\x1a"
                   "c\n",
                   6),
       {"a"}},
  };
  // Small chunks put a chunk boundary at every place in a line.
  for (size_t chunk_size : {size_t{1}, size_t{3}, size_t{1} << 16}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk_size));
      // The expected lines don't depend on the chunk size: a carriage return, Ctrl-Z or zero byte
      // must work the same when it is the first byte of a chunk.
      EXPECT_EQ(lines_of(c.bytes, chunk_size), c.lines);
    }
  }
}

TEST(KbReaderTest, FileLargerThanOneChunk) {
  // 135 KB read in full-size chunks: lines across the boundaries come out whole.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // The longest line has 3 digits and 599 letters, 602 characters in all, which is below the
    // limit, so none is split. The changing letter and the number in front would show a piece lost
    // or repeated at a boundary.
    std::string line = std::to_string(i) + std::string(300 + i, 'a' + i % 26);
    // Odd lines end in CR LF, even ones in a line feed alone.
    bytes += line + (i % 2 ? "\r\n" : "\n");
    expected.push_back(line);
  }
  EXPECT_EQ(lines_of(bytes), expected);
}

// A file that gives its bytes a few at a time and then fails to read.
struct FailingSource {
  std::string bytes;
  size_t at = 0;
  static ssize_t read(void* cookie, char* buffer, size_t size) {
    auto* source = static_cast<FailingSource*>(cookie);
    // Once the bytes are used up, the source reports an error. Returning 0 would be an ordinary
    // end of file, which is a different case.
    if (source->at == source->bytes.size()) {
      errno = EIO;
      return -1;
    }
    // At most four bytes a call, and no more than the buffer takes or the source still has.
    size_t n = std::min({size, size_t{4}, source->bytes.size() - source->at});
    std::memcpy(buffer, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<ssize_t>(n);
  }
};

// The last X has no line feed when the error comes, so it is dropped. At an ordinary end of file
// such a line is kept, as the "Last words" case shows.
TEST(KbReaderTest, ReadErrorIsTheEndAndDropsTheLineItInterrupts) {
  for (size_t chunk_size : {size_t{3}, size_t{1} << 16}) {
    SCOPED_TRACE(chunk_size);
    FailingSource source{"1\nHi\nNOMATCH\n1\nX"};
    // fopencookie makes a stream whose reads go to FailingSource::read. The stream holds the
    // address of source, which is declared first so that it is still there when the file is
    // closed.
    FilePtr file(fopencookie(&source, "r", {&FailingSource::read, nullptr, nullptr, nullptr}),
                 &std::fclose);
    ASSERT_TRUE(file);
    auto reader = std::make_unique<KbReader>(file.get(), chunk_size);
    std::vector<std::string> lines;
    std::string line;
    while (reader->read_kb_line(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "Hi", "NOMATCH", "1"}));
    EXPECT_FALSE(reader->read_kb_line(line));
  }
}

TEST(KbReaderTest, LineNumbersCountLineFeeds) {
  FilePtr file = file_of("a\r\n" + std::string(1000, 'x') + "\n\nlast");
  auto reader = std::make_unique<KbReader>(file.get());
  std::string line;
  std::vector<int> numbers;
  while (reader->read_kb_line(line)) numbers.push_back(reader->line_number());
  // The 1000 letters come in pieces of 998 and 2, both numbered 2, since only the line feed after
  // them ends the line. The empty line is 3 and the last one 4.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 2, 3, 4}));
}

// Long work that neither waits nor reads keys still hears an ending signal:
// the reader calls its hook every so many lines, and what the hook throws
// ends the reading there.
TEST(KbReaderTest, CallsItsHookEverySoManyLines) {
  std::string bytes;
  // Five lines more than three full intervals, so there is plenty left to read if the exception
  // fails to stop the reader.
  for (int i = 0; i < 3 * kKbLinesBetweenHooks + 5; ++i) bytes += ";\n";
  FilePtr file = file_of(bytes);
  auto reader = std::make_unique<KbReader>(file.get());
  int calls = 0;
  reader->call_every_lines([&calls] {
    if (++calls == 2) throw std::runtime_error("ended");
  });
  std::string line;
  int read = 0;
  auto read_all = [&] {
    while (reader->read_kb_line(line)) ++read;
  };
  EXPECT_THROW(read_all(), std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read, 2 * kKbLinesBetweenHooks - 1) << "the reading went on past the hook";
}

// A file of more than 2^31 lines: the number stops at the largest there is.
TEST(KbReaderTest, LineNumbersStopAtTheirLargest) {
  FilePtr file = file_of("a\nb\nc\nd");
  auto reader = std::make_unique<KbReader>(file.get());
  // Starting just below the limit stands in for reading billions of lines. The first line gets
  // largest - 1, the second largest, and the rest stay there, since adding one more would overflow
  // the int.
  reader->number_lines_from(std::numeric_limits<int>::max() - 1);
  std::string line;
  std::vector<int> numbers;
  while (reader->read_kb_line(line)) numbers.push_back(reader->line_number());
  const int largest = std::numeric_limits<int>::max();
  EXPECT_EQ(numbers, (std::vector<int>{largest - 1, largest, largest, largest}));
}

// The count has 16 bits, so larger numbers in the file wrap around and can turn negative.
struct CountCase {
  const char* line;
  int16_t count;
};

TEST(ParseCountTest, ReadsASigned16BitCount) {
  // Reading skips white space, takes one sign and stops at the first character that isn't a digit;
  // no digits give 0. The value then wraps by 65536: 40000 becomes 40000 - 65536 = -25536, and
  // -40000 becomes 25536. The last number is one less than a multiple of 65536, so it gives -1, as
  // the largest long would too.
  const CountCase cases[] = {
      {"", 0},
      {"x", 0},
      {"12 words", 12},
      {"3-4", 3},
      {" \t\v\f\r\n7", 7},
      {"+7", 7},
      {"-5", -5},
      {"- 5", 0},
      {"--3", 0},
      {"+-3", 0},
      {"007", 7},
      {"32767", 32767},
      {"32768", -32768},
      {"-32768", -32768},
      {"40000", -25536},
      {"-40000", 25536},
      {"65536", 0},
      {"65537", 1},
      {"99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_count(c.line), c.count);
  }
}

struct QuoteCase {
  const char* text;
  const char* kept;
};

// All quotes at the front are dropped, then the text ends at the next one. For """A"B" the three
// leading quotes go, A is kept, and the quote after it cuts off the rest. Blanks inside the quotes
// are kept, which lets a phrase ask for whole words.
TEST(UnquoteTest, DropsLeadingQuotesAndEndsAtTheNext) {
  const QuoteCase cases[] = {
      {"\" PRINT \"", " PRINT "},
      {"\"PRINT", "PRINT"},
      {"PRI\"NT", "PRI"},
      {"\"\"", ""},
      {"\"", ""},
      {"\"\"\"A\"B\"", "A"},
      {"", ""},
      {" PLAIN ", " PLAIN "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    unquote(text);
    EXPECT_EQ(text, c.kept);
    // The form that returns the result must agree with the one that changes its argument.
    EXPECT_EQ(unquoted(c.text), c.kept);
  }
}

// A complete topic in four lines: an empty context, the keyword, the count 1 and one response.
// Tests that work out line numbers depend on the four.
std::string topic_lines(const std::string& keyword) {
  return "\n" + keyword + "\n1\nR\n";
}

// Every block gets two lines more than it has slots for: 52 greetings for 50, 102 no-match lines
// for 100, and 12 aliases and responses for 10 each. The extra lines must be read and thrown away,
// or they would be taken for the lines of what follows.
TEST(LoaderTest, CountsPastCapacityReadTheirLinesAndDropThem) {
  std::string file = "52\n";
  for (int i = 0; i < 52; ++i) file += "G" + std::to_string(i) + "\n";
  file += "NOMATCH\n102\n";
  for (int i = 0; i < 102; ++i) file += "N" + std::to_string(i) + "\n";
  file += "\nKW\n";
  for (int i = 0; i < 12; ++i) file += "*ALIAS* A" + std::to_string(i) + "\n";
  file += "12\n";
  for (int i = 0; i < 12; ++i) file += "R" + std::to_string(i) + "\n";
  file += topic_lines("NEXT");

  Loaded loaded = load(file);
  const KnowledgeBase& kb = *loaded.kb;
  // The count stays as announced although only 50 greetings are stored, so it can't be used alone
  // as a bound for the slots.
  EXPECT_EQ(kb.greeting_count, 52);
  EXPECT_EQ(kb.greetings[49], "G49");
  EXPECT_EQ(kb.nomatch_count, 102);
  EXPECT_EQ(kb.nomatches[99], "N99");
  EXPECT_EQ(kb.topics[0].aliases[9], "A9");
  EXPECT_EQ(kb.topics[0].responses[9], "R9");
  ASSERT_EQ(kb.topic_count, 2) << "the lines past each block are read in step";
  // Finding NEXT as the second keyword proves that the extra aliases and responses were passed
  // over by exactly the right number of lines.
  EXPECT_EQ(kb.topics[1].keyword, "NEXT");

  // The dropped lines are still reported, with the slot they would take.
  int dropped = 0;
  // Slots are numbered from 0, so a slot equal to the capacity is the first one without a place.
  for (const LineEvent& event : loaded.events) {
    bool greeting = event.role == LineRole::Greeting && event.slot >= kGreetingCapacity;
    bool nomatch = event.role == LineRole::NoMatch && event.slot >= kNoMatchCapacity;
    bool alias = event.role == LineRole::Alias && event.slot >= kAliasCapacity;
    bool response = event.role == LineRole::Response && event.slot >= kResponseCapacity;
    if (greeting || nomatch || alias || response) ++dropped;
  }
  // Two for each of the four blocks.
  EXPECT_EQ(dropped, 2 + 2 + 2 + 2);
}

TEST(LoaderTest, NothingIsReadAfterThe800thTopic) {
  std::string file = "0\n";
  // One topic more than the table holds, then a no-match block that would change nomatch_count if
  // the loader read on.
  for (int i = 0; i < kTopicCapacity + 1; ++i) file += topic_lines("K" + std::to_string(i));
  file += "NOMATCH\n1\nToo late.\n";

  Loaded loaded = load(file);
  EXPECT_EQ(loaded.kb->topic_count, kTopicCapacity);
  EXPECT_EQ(loaded.kb->topics[799].keyword, "K799");
  EXPECT_FALSE(loaded.kb->topics[799].context);
  EXPECT_EQ(loaded.kb->nomatch_count, 0);
  EXPECT_EQ(loaded.events.back().line_number, 1 + 4 * kTopicCapacity);
  EXPECT_EQ(loaded.events.back().role, LineRole::Response);
}

TEST(LoaderTest, LongStoredTextsTakeExactlyTheirLength) {
  // Expanding the token shortens the text from 711 to 709 characters, so a string merely shortened
  // in place would keep spare capacity.
  std::string response = std::string(600, 'r') + "*TIMEOFDAY*" + std::string(100, 'r');
  // The leading quote is dropped and the second one ends the text, so " tail" must take no room in
  // the stored keyword.
  std::string keyword = "\"" + std::string(200, 'k') + "\" tail";
  Loaded loaded = load("0\n\n" + keyword + "\n1\n" + response + "\n", 15);
  const std::string& stored = *loaded.kb->topics[0].responses[0];
  EXPECT_EQ(stored, std::string(600, 'r') + "AFTERNOON" + std::string(100, 'r'));
  // Capacity equal to size shows that the stored text is a copy of exactly the needed length, made
  // after the tokens were expanded. The text has to be long, because short strings have a fixed
  // built-in capacity.
  EXPECT_EQ(stored.capacity(), stored.size());
  const std::string& kw = *loaded.kb->topics[0].keyword;
  EXPECT_EQ(kw, std::string(200, 'k'));
  EXPECT_EQ(kw.capacity(), kw.size());
}

TEST(LoaderTest, FailedCopyStopsLoadingThere) {
  auto kb = std::make_unique<KnowledgeBase>();
  create_topic_table(*kb);
  FilePtr file = file_of("2\nFirst\nSecond\n\nKW\n1\nR\n");
  auto reader = std::make_unique<KbReader>(file.get());
  int copies = 0;
  // The hook takes the place of a failing allocation. It is called for each stored text, so the
  // second call belongs to the second greeting.
  CopyHook fail_second = [&copies](size_t) {
    if (++copies == 2) throw std::bad_alloc();
  };
  EXPECT_THROW(load_greetings(*reader, *kb, 9, {}, fail_second), std::bad_alloc);
  EXPECT_EQ(kb->greetings[0], "First");
  // The slot stays absent because the hook is called before anything is put in it, and the
  // greeting stored earlier is left as it was.
  EXPECT_FALSE(kb->greetings[1]);
  EXPECT_EQ(reader->line_number(), 3) << "the failing line is the last one read";
  std::string next;
  ASSERT_TRUE(reader->read_kb_line(next));
  // The empty context line comes next, so the loader had not read ahead when the copy failed.
  EXPECT_EQ(next, "") << "the file is left at the line after it";
}

}  // namespace
}  // namespace mirdlek
