#include "input/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/memory_backend.h"
#include "console/run_end.h"

namespace mirdlek {
namespace {

// Keys as text: plain bytes stand for themselves; <CR>, <ESC> and <BS> are
// Enter, Escape and Backspace; <H>, <E>, <L>, <R> and <DEL> are the extended
// keys Home, End, Left, Right and Delete; <Xn> is extended key n; <n> is the
// byte n.
void push_keys(MemoryBackend& backend, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    size_t close = keys.find('>', i);
    if (keys[i] != '<' || close == std::string::npos || close == i + 1) {
      backend.push_key(static_cast<unsigned char>(keys[i]));
      continue;
    }
    std::string name = keys.substr(i + 1, close - i - 1);
    i = close;
    if (name == "CR")
      backend.push_key(13);
    else if (name == "ESC")
      backend.push_key(27);
    else if (name == "BS")
      backend.push_key(8);
    else if (name == "H")
      backend.push_extended(71);
    else if (name == "E")
      backend.push_extended(79);
    else if (name == "L")
      backend.push_extended(75);
    else if (name == "R")
      backend.push_extended(77);
    else if (name == "DEL")
      backend.push_extended(83);
    else if (name[0] == 'X')
      backend.push_extended(std::stoi(name.substr(1)));
    else
      backend.push_key(std::stoi(name));
  }
}

std::string padded_row(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// The editor as the question cycle runs it: the prompt on a row of its own,
// then the caller's text (one blank unless a case says otherwise).
struct EditorRun {
  MemoryBackend backend;
  Console console{backend};
  std::string text = " ";
  int code = 0;

  explicit EditorRun(int row = 1) {
    console.set_window(1, 1, 80, 25);
    console.clear_window();
    console.goto_xy(1, row);
    console.console_print("\rQuestion? ");
  }

  // Code 0: the keys ran out while the line was still being edited.
  void edit(const std::string& keys, int limit = 70) {
    push_keys(backend, keys);
    try {
      code = edit_line(console, text, limit);
    } catch (const RunEnded&) {
      code = 0;
    }
  }

  const Screen& screen() const { return console.screen(); }
};

struct EditCase {
  const char* name;
  std::string keys;
  std::string expected_text;  // not checked for code 0
  int expected_code;          // 0: still editing when the keys ran out
  std::string expected_row;   // row 1, trailing blanks left out
  int cursor_x;
  int cursor_y = 1;
};

// Named in test output by its name alone.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, KeysGiveTheLineTheScreenAndTheCursor) {
  const EditCase& c = GetParam();
  EditorRun run;
  run.edit(c.keys);
  EXPECT_EQ(run.code, c.expected_code);
  if (c.expected_code != 0) {
    EXPECT_EQ(run.text, c.expected_text);
  }
  EXPECT_EQ(run.screen().row_text(1), padded_row(c.expected_row));
  EXPECT_EQ(run.screen().cursor_x(), c.cursor_x);
  EXPECT_EQ(run.screen().cursor_y(), c.cursor_y);
}

std::string name_of(const ::testing::TestParamInfo<EditCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    ::testing::Values(
        EditCase{"FirstCharacterReplacesTheBlank", "hi<CR>", "hi", 13, "Question? hi", 13},
        EditCase{"EnterAtIndexZeroIsIgnored", "<CR><ESC>a<CR>", "a", 13, "Question? a", 12},
        EditCase{"RightThenEnterKeepsTheBlank", "<R><CR>", " ", 13, "Question?", 12},
        EditCase{"EndThenEnterKeepsTheBlank", "<E><CR>", " ", 13, "Question?", 12},
        EditCase{"HomeThenEnterIsIgnored", "abc<H><CR><E><CR>", "abc", 13, "Question? abc", 14},
        EditCase{"EscapeEndsTheLineAndKeepsIt", "abc<ESC>", "abc", 27, "Question? abc", 14},
        EditCase{"TypingInTheMiddleOverwrites", "abcd<L><L>XY<CR>", "abXY", 13, "Question? abXY",
                 15},
        EditCase{"HomeThenTypeOverwritesAndLengthens", "ab<H>wxyz<CR>", "wxyz", 13,
                 "Question? wxyz", 15},
        EditCase{"LeftStopsAtIndexZero", "ab<L><L><L>x<CR>", "xb", 13, "Question? xb", 12},
        EditCase{"RightStopsAtTheLength", "ab<H><R><R><R>c<CR>", "abc", 13, "Question? abc", 14},
        EditCase{"ControlCodesAreIgnored", "a<1><9><10><31>b<CR>", "ab", 13, "Question? ab", 13},
        EditCase{"UnknownExtendedKeysAreIgnored", "ab<X255><X72><X0>c<CR>", "abc", 13,
                 "Question? abc", 14},
        EditCase{"CodesFrom128AreStored", "a<130><255>\x7f<CR>", "a\x82\xff\x7f", 13,
                 "Question? a\x82\xff\x7f", 15},
        EditCase{"BackspaceAtTheEndRemovesTheLastCharacter", "abc<BS><CR>", "ab", 13,
                 "Question? ab", 13},
        EditCase{"BackspaceAtIndexZeroIsIgnored", "ab<H><BS><CR><R><CR>", "ab", 13, "Question? ab",
                 12},
        // The cursor is shown after the printed text; the next key goes to the index.
        EditCase{"BackspaceInTheMiddleRemovesTheCharacterBefore", "abcd<L><L><BS>", "", 0,
                 "Question? acd", 14},
        EditCase{"TypingAfterBackspaceGoesToTheIndex", "abcd<L><L><BS>X<CR>", "aXd", 13,
                 "Question? aXd", 13},
        EditCase{"DeleteTheMiddleOfThreeLetters", "abc<L><L><DEL><CR>", "ac", 13, "Question? ac",
                 12},
        EditCase{"DeleteTheLastCharacterMovesLeft", "abc<L><DEL><CR>", "ab", 13, "Question? ab",
                 12},
        EditCase{"DeleteAtIndexZeroStays", "a<H><DEL>b<CR>", "b", 13, "Question? b", 12},
        EditCase{"DeleteAtTheEndDoesNothing", "abc<DEL><CR>", "abc", 13, "Question? abc", 14},
        // Delete leaves a blank after the line; a later Backspace shows the cursor
        // after that blank too, one cell past the line.
        EditCase{"BackspaceCursorCountsDeleteBlanks", "abc<L><L><DEL><R><BS>", "", 0, "Question? a",
                 13},
        // Typed over Delete's blank, the character joins the line and the blank
        // beyond it stays in the buffer.
        EditCase{"TypingOverADeleteBlank", "abcd<L><L><L><DEL><DEL><E>x<BS>", "", 0, "Question? ad",
                 14}),
    name_of);

TEST(EditLine, ShowsTheCallersTextAndStartsAtItsFirstCharacter) {
  EditorRun run(3);
  run.text = "hello";
  run.edit("J<E>!<CR>");
  EXPECT_EQ(run.text, "Jello!");
  EXPECT_EQ(run.screen().row_text(3), padded_row("Question? Jello!"));
}

// A buffer reused from an earlier question still holds that question behind
// its terminator: typing past the terminator never brings it back.
TEST(EditLine, AnEarlierQuestionBehindTheTerminatorNeverShows) {
  EditorRun run;
  run.text = std::string(" \0ello world", 12);
  run.edit("ab<BS>c<CR>");
  EXPECT_EQ(run.code, 13);
  EXPECT_EQ(run.text, "ac");
  EXPECT_EQ(run.screen().row_text(1), padded_row("Question? ac"));
}

TEST(EditLine, TheKeyPastTheLimitEndsTheLineAndIsLost) {
  EditorRun run;
  run.edit(std::string(70, 'x') + "y");
  EXPECT_EQ(run.code, 13);
  EXPECT_EQ(run.text, std::string(70, 'x'));
  // The full line ends in column 80, so the cursor waits at the start of the
  // next row: the cell of index 70 lies beyond the window.
  EXPECT_EQ(run.screen().row_text(1), "Question? " + std::string(70, 'x'));
  EXPECT_EQ(run.screen().cursor_x(), 1);
  EXPECT_EQ(run.screen().cursor_y(), 2);
}

TEST(EditLine, BackspaceOnAFullLineShowsTheCursorInColumn77) {
  EditorRun run;
  run.edit(std::string(70, 'x') + "<BS>");
  EXPECT_EQ(run.screen().row_text(1), "Question? " + std::string(69, 'x') + " ");
  EXPECT_EQ(run.screen().cursor_x(), 77);
  EXPECT_EQ(run.screen().cursor_y(), 1);
}

// On the last row every full-width redraw scrolls the window, while the
// editor keeps drawing from the row it started on.
TEST(EditLine, AFullLineOnTheLastRowScrolls) {
  const std::string full(70, 'x');
  EditorRun typed(25);
  typed.edit(full);
  EXPECT_EQ(typed.screen().row_text(24), "Question? " + full);
  EXPECT_EQ(typed.screen().row_text(25), padded_row(""));
  EXPECT_EQ(typed.screen().cursor_x(), 1);
  EXPECT_EQ(typed.screen().cursor_y(), 25);

  EditorRun erased(25);
  erased.edit(full + "<BS>");
  EXPECT_EQ(erased.screen().row_text(23), "Question? " + full);
  EXPECT_EQ(erased.screen().row_text(24), std::string(10, ' ') + std::string(69, 'x') + " ");
  EXPECT_EQ(erased.screen().cursor_x(), 77);
  EXPECT_EQ(erased.screen().cursor_y(), 24);

  EditorRun ended(25);
  ended.edit(full + "<BS><CR>");
  EXPECT_EQ(ended.code, 13);
  EXPECT_EQ(ended.text, std::string(69, 'x'));
}

// Whatever the caller asks, the line fits the 1000-character line buffer.
TEST(EditLine, NeverHoldsMoreThan999Characters) {
  EditorRun run;
  run.edit(std::string(1000, 'x'), 5000);
  EXPECT_EQ(run.code, 13);
  EXPECT_EQ(run.text, std::string(999, 'x'));

  EditorRun long_text;
  long_text.text = std::string(1200, 'a');
  long_text.edit("<E><CR>", 5000);
  EXPECT_EQ(long_text.text, std::string(999, 'a'));
}

}  // namespace
}  // namespace mirdlek
