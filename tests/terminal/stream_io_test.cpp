#include "terminal/stream_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace mirdlek {
namespace {

TEST(StreamOutputTest, ConsoleCodesBecomePlainBytesOrGlyphs) {
  struct {
    std::string codes;
    std::string expected;
  } cases[] = {
      {"Hello\r\n", "Hello\r\n"},
      {"ab\b\b\a", "ab\b\b\a"},
      {"\x1b[2J", "\u2190[2J"},
      {"\t\x01\x7f", "\u25cb\u263a\u2302"},
      {"\x80\xe1\xff", "\u00c7\u00df\u00a0"},
      {std::string("a\0b", 3), "ab"},
  };
  for (const auto& c : cases) {
    std::string out;
    for (char code : c.codes) append_stream_code(out, static_cast<unsigned char>(code));
    EXPECT_EQ(out, c.expected) << testing::PrintToString(c.codes);
  }
}

// One operation on the screen model, or a present() of the stream.
struct Step {
  enum class Kind { Console, Stdout, Goto, Clear, Present } kind;
  std::string text;
  int x = 0, y = 0;
};
Step put(std::string text) {
  return {Step::Kind::Console, std::move(text)};
}
Step out(std::string text) {
  return {Step::Kind::Stdout, std::move(text)};
}
Step go(int x, int y) {
  return {Step::Kind::Goto, "", x, y};
}
const Step present{Step::Kind::Present, ""};
const Step clear{Step::Kind::Clear, ""};

// The bytes the stream carries for the steps, finish() included.
std::string printed(const std::vector<Step>& steps) {
  Screen screen;
  StreamPrinter printer;
  std::string bytes;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::Console:
        for (char c : step.text) screen.put(static_cast<unsigned char>(c));
        break;
      case Step::Kind::Stdout:
        for (char c : step.text) screen.put_stdout(static_cast<unsigned char>(c));
        break;
      case Step::Kind::Goto:
        screen.goto_xy(step.x, step.y);
        break;
      case Step::Kind::Clear:
        screen.clear_window();
        break;
      case Step::Kind::Present:
        printer.update(screen, bytes);
        break;
    }
  }
  printer.finish(screen, bytes);
  return bytes;
}

std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string plain_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

const std::string kEighty =
    "1234567890123456789012345678901234567890123456789012345678901234567890abcdefghij";

TEST(StreamPrinterTest, PrintsTheScreenAsATeletypeWould) {
  struct {
    const char* name;
    std::vector<Step> steps;
    std::string expected;
  } cases[] = {
      // The line editor prints its buffer from the start after every key.
      {"editor redraw",
       {put("\rQuestion? "), put(" "), go(11, 1), present, go(11, 1), put("h"), go(12, 1), present,
        go(11, 1), put("he"), go(13, 1), present, put("\r\n\n")},
       "Question? he\n\n"},
      // A typed reply's typo, taken back two letters later: the backspaces
      // alone change no cell, the retyped letter does.
      {"typo correction",
       {put("EXPERT> "), present, put("H"), present, put("e"),  present, put("l"),  present,
        put("x"),        present, put("o"), present, put("\b"), present, put("\b"), present,
        put("l"),        present, put("o"), present, put(" "),  present, put("w"),  present},
       "EXPERT> Helxo\b\blo w\n"},
      // The editor's Backspace leaves a blank where a letter was printed.
      {"erased letter",
       {put("Question? hello"), present, go(11, 1), put("hell "), go(15, 1), present, go(11, 1),
        put("help"), go(15, 1), present},
       "Question? hello\b \b\bp\n"},
      {"carriage return where shorter",
       {put("abcdefghij"), present, go(1, 1), put("X"), go(11, 1), present},
       "abcdefghij\rXbcdefghij\n"},
      {"wrap past column 80", {put(kEighty + "klm"), present}, kEighty + "\nklm\n"},
      {"full row, then a line end",
       {put(kEighty), present, put("\r\nnext"), present},
       kEighty + "\n\nnext\n"},
      // Blanks are printed once text follows them on their row; a line
      // feed keeps the cursor's column, and the blanks up to it are not
      // printed.
      {"blanks",
       {put("ab "), present, put("c  "), present, put("\n"), present, put("\rd   ")},
       "ab c\nd\n"},
      {"scroll at row 25",
       {put(lines(1, 24) + "last"), present, put("\r\nnext"), present, put("\r\n\n\nQuestion? "),
        present},
       plain_lines(1, 24) + "last\nnext\n\n\nQuestion?\n"},
      {"banner through stdout",
       {out("Korvath\n\nPlease type\n\n"), put("\r\nEXPERT> Hi."), present, put("\r\n\n")},
       "Korvath\n\nPlease type\n\n\nEXPERT> Hi.\n\n"},
      // A teletype cannot go up: the stream waits on its row meanwhile.
      {"cursor move up",
       {put("one\r\ntwo"), present, go(1, 1), put("ONE"), present, go(4, 2), put("!"), present},
       "one\ntwo!\n"},
      {"control-byte glyphs",
       {put(std::string("\x01\x1b[2J\t\x7f\xe1\xff\a", 10)), present},
       "\u263a\u2190[2J\u25cb\u2302\u00df\u00a0\n"},
      // More lines than the screen holds between two presents: the rows
      // that scrolled off unseen leave blank lines.
      {"rows scrolled off unseen",
       {put("top"), present, put("\r\n" + lines(2, 30)), present},
       "top\n" + std::string(5, '\n') + plain_lines(7, 30)},
      {"blank lines", {put("\r\n\n"), present}, "\n\n"},
      // Paper cannot be cleared: the stream goes on from the cleared
      // window's top row, on a line of its own.
      {"cleared screen",
       {out("Reading data. Please wait....\n\n\r"), present, clear,
        out("Korvath\n\nPlease type\n\n"), put("\r\nEXPERT> Hi."), present},
       "Reading data. Please wait....\n\nKorvath\n\nPlease type\n\n\nEXPERT> Hi.\n"},
      {"cleared in the middle of a row",
       {put("one\r\ntwo"), present, put("\r\nthree"), clear, put("X"), present},
       "one\ntwo\nX\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.steps), c.expected) << c.name;
}

TEST(StreamPrinterTest, EachPresentPrintsOnlyWhatIsNew) {
  Screen screen;
  StreamPrinter printer;
  std::vector<std::string> chunks;
  for (char c : std::string("Hi.\r\n")) {
    screen.put(static_cast<unsigned char>(c));
    std::string bytes;
    printer.update(screen, bytes);
    chunks.push_back(bytes);
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"H", "i", ".", "", "\n"}));
  std::string bytes;
  printer.update(screen, bytes);
  printer.finish(screen, bytes);
  EXPECT_EQ(bytes, "");
}

// What a stream's bytes leave on paper: a teletype prints over what is
// under its head, a backspace steps left, a carriage return goes to column
// 1 and "\n" starts the next line. Lines with trailing blanks removed.
struct Paper {
  std::vector<std::string> lines{""};
  size_t head = 0;

  void print(const std::string& bytes) {
    for (char byte : bytes) {
      if (byte == '\n') {
        lines.emplace_back();
        head = 0;
      } else if (byte == '\r') {
        head = 0;
      } else if (byte == '\b') {
        if (head > 0) --head;
      } else {
        std::string& line = lines.back();
        if (line.size() <= head) line.resize(head + 1, ' ');
        line[head++] = byte;
      }
    }
  }
  std::string line(size_t i) const {
    std::string text = lines[i];
    return text.erase(std::min(text.size(), text.find_last_not_of(' ') + 1));
  }
};

// The paper's last lines against the screen's rows down to the cursor's,
// at most `rows` of them.
void expect_paper_reads_as_screen(const Paper& paper, const Screen& screen, int rows) {
  rows = std::min({rows, screen.cursor_row(), static_cast<int>(paper.lines.size())});
  for (int i = 0; i < rows; ++i) {
    std::string row = screen.row_text(screen.cursor_row() - i);
    row.erase(std::min(row.size(), row.find_last_not_of(' ') + 1));
    ASSERT_EQ(paper.line(paper.lines.size() - 1 - i), row) << "row " << screen.cursor_row() - i;
  }
}

// Random typing, erasing, line ends and cursor moves along the row, with a
// present after each step: the paper's last lines always read as the
// screen's rows down to the cursor. Only the last rows can change at a
// step; the whole screen is compared at the end of each run.
TEST(StreamPrinterTest, PaperReadsAsTheScreenAfterEveryPresent) {
  std::mt19937 random(2024);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Screen screen;
    StreamPrinter printer;
    Paper paper;
    for (int step = 0; step < 300; ++step) {
      int choice = static_cast<int>(random() % 20);
      if (choice < 12) {
        screen.put(static_cast<unsigned char>(choice < 3 ? ' ' : 'a' + random() % 26));
      } else if (choice < 14) {
        screen.put('\b');
      } else if (choice < 16) {
        screen.goto_xy(1 + static_cast<int>(random() % kScreenColumns), screen.cursor_y());
      } else {
        const char* moves[] = {"\r", "\n", "\r\n", "\r\n\n"};
        for (const char* c = moves[choice - 16]; *c; ++c)
          screen.put(static_cast<unsigned char>(*c));
      }
      std::string bytes;
      printer.update(screen, bytes);
      paper.print(bytes);
      SCOPED_TRACE("step " + std::to_string(step));
      expect_paper_reads_as_screen(paper, screen, 3);
      if (HasFatalFailure()) return;
    }
    expect_paper_reads_as_screen(paper, screen, kScreenRows);
  }
}

// The whole input, then its end.
TEST(StreamKeysTest, LineEndsAreEnterOnceAndTheEndOfInputEndsTheLastLine) {
  struct {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"hi\n", {'h', 'i', 13}},
      {"hi\r\nyo\r\n", {'h', 'i', 13, 'y', 'o', 13}},
      {"\r\r\n", {13, 13}},
      {"\n\n", {13, 13}},
      {"\r", {13}},
      {"\n\r", {13, 13}},
      {"", {}},
      {"hi\nyo", {'h', 'i', 13, 'y', 'o', 13}},
      {std::string("a\0b", 3), {'a', 'b', 13}},
      {std::string("a\n\0", 3), {'a', 13}},
      {"\x1b\x08\xc8", {27, 8, 200, 13}},
  };
  for (const auto& c : cases) {
    StreamKeys stream;
    std::vector<Key> keys;
    for (char byte : c.bytes) stream.feed(static_cast<unsigned char>(byte), keys);
    stream.end(keys);
    std::vector<int> codes;
    for (const Key& key : keys) {
      EXPECT_EQ(key.kind, Key::Kind::Byte);
      codes.push_back(key.code);
    }
    EXPECT_EQ(codes, c.keys) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace mirdlek
