/*
 * Pins down how a Screen draws, moves its cursor, scrolls and clears, by driving a fresh Screen
 * and reading back its cells, cursor and recorded changes. Two coordinate systems meet here, both
 * counted from 1: cell(), set_window() and trimmed_row() use positions on the 80 by 25 screen,
 * while goto_xy(), cursor_x() and cursor_y() are relative to the current window. An accepted
 * set_window() puts the cursor at 1,1, so a test that needs another position calls goto_xy() after
 * it. Two ways of writing are covered: put() uses the current colours, put_stdout() does not.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/screen_text.h"

namespace mirdlek {
namespace {

using test_support::trimmed_row;

// Goes through unsigned char, so that a byte above 0x7f reaches put() as its code and not as a
// negative number. The bell result is dropped.
void put_all(Screen& screen, std::string_view text) {
  for (char c : text) screen.put(static_cast<unsigned char>(c));
}

struct WindowCase {
  const char* name;
  Rect requested;
  bool accepted;
};

TEST(ScreenWindowTest, InvalidRectanglesAreIgnored) {
  const WindowCase cases[] = {
      {"whole screen", {1, 1, 80, 25}, true},
      {"one cell", {5, 7, 5, 7}, true},
      {"inner", {10, 5, 70, 20}, true},
      {"left of screen", {0, 1, 80, 25}, false},
      {"above screen", {1, 0, 80, 25}, false},
      {"right of screen", {1, 1, 81, 25}, false},
      {"below screen", {1, 1, 80, 26}, false},
      {"left past right", {40, 1, 39, 25}, false},
      {"top past bottom", {1, 13, 80, 12}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // A known window and an off-corner cursor come first, so both outcomes leave a trace: a
    // refused rectangle keeps 3,4 and the old window, an accepted one moves the cursor to 1,1.
    screen.set_window(20, 10, 60, 15);
    screen.goto_xy(3, 4);
    screen.set_window(c.requested.left, c.requested.top, c.requested.right, c.requested.bottom);
    if (c.accepted) {
      EXPECT_EQ(screen.window(), c.requested);
      EXPECT_EQ(screen.cursor_x(), 1);
      EXPECT_EQ(screen.cursor_y(), 1);
    } else {
      EXPECT_EQ(screen.window(), (Rect{20, 10, 60, 15}));
      EXPECT_EQ(screen.cursor_x(), 3);
      EXPECT_EQ(screen.cursor_y(), 4);
    }
  }
}

TEST(ScreenCellTest, PositionsOffTheScreenReadAsBlanks) {
  Screen screen;
  // With the whole screen blue, no cell on it equals a default Cell, so an off-screen read that
  // strayed onto a real cell would show.
  screen.set_background_colour(kBlue);
  screen.clear_window();
  put_all(screen, "x");
  EXPECT_EQ(screen.cell(1, 1).ch, 'x');
  const std::pair<int, int> off_screen[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, 99}};
  for (auto [column, row] : off_screen)
    EXPECT_EQ(screen.cell(column, row), Cell{}) << column << "," << row;
}

TEST(ScreenWindowTest, ClearFillsOnlyTheWindowInCurrentColours) {
  Screen screen;
  put_all(screen, "outside");
  screen.set_window(3, 2, 10, 4);
  screen.set_text_colour(14);
  screen.set_background_colour(kBlue);
  // Moved away from the corner so that the check for 1,1 below shows clear_window() bringing the
  // cursor back.
  screen.goto_xy(4, 2);
  screen.clear_window();
  EXPECT_EQ(screen.cursor_x(), 1);
  EXPECT_EQ(screen.cursor_y(), 1);
  EXPECT_EQ(screen.cell(3, 2), (Cell{' ', 14, kBlue}));
  EXPECT_EQ(screen.cell(10, 4), (Cell{' ', 14, kBlue}));
  EXPECT_EQ(screen.cell(6, 3), (Cell{' ', 14, kBlue}));
  // The neighbours just outside columns 3 to 10 and rows 2 to 4 must stay untouched; row 1,
  // directly above, still holds its text.
  EXPECT_EQ(screen.cell(2, 3), Cell{});
  EXPECT_EQ(screen.cell(11, 3), Cell{});
  EXPECT_EQ(screen.cell(2, 2), Cell{});
  EXPECT_EQ(screen.cell(11, 4), Cell{});
  EXPECT_EQ(screen.cell(3, 5), Cell{});
  EXPECT_EQ(trimmed_row(screen, 1), "outside");
}

TEST(ScreenWindowTest, CursorIsWindowRelative) {
  Screen screen;
  screen.set_window(11, 6, 20, 8);
  put_all(screen, "ab");
  EXPECT_EQ(screen.cell(11, 6).ch, 'a');
  EXPECT_EQ(screen.cursor_x(), 3);
  // Window column 3 in a window starting at screen column 11 is 11 + 3 - 1 = 13.
  EXPECT_EQ(screen.cursor_column(), 13);
  EXPECT_EQ(screen.cursor_row(), 6);
}

struct PutCase {
  const char* name;
  int start_x, start_y;
  // A std::string and not a C string, because one case holds a zero byte in the middle.
  std::string codes;
  int x, y;          // cursor afterwards
  std::string row1;  // trimmed text of row 1 afterwards
};

// Each case runs on a new screen. In the wrap case, x and y fill columns 79 and 80 of row 1, the
// cursor wraps as soon as y is drawn, and z lands in column 1 of row 2, which leaves the cursor at
// 2,2.
TEST(ScreenPutTest, ControlCodesMoveTheCursor) {
  const PutCase cases[] = {
      {"text moves right", 1, 1, "abc", 4, 1, "abc"},
      {"backspace moves left, erases nothing", 1, 1, "abc\b\b", 2, 1, "abc"},
      {"backspace stops at column 1", 2, 1, "\b\b\b", 1, 1, ""},
      {"backspace then overwrite", 1, 1, "abc\bX", 4, 1, "abX"},
      {"line feed keeps the column", 1, 1, "ab\ncd", 5, 2, "ab"},
      {"carriage return to column 1", 1, 1, "abc\rX", 2, 1, "Xbc"},
      {"bell neither moves nor draws", 1, 1, "a\ab", 3, 1, "ab"},
      {"zero is ignored", 1, 1, std::string("a\0b", 3), 3, 1, "ab"},
      {"tab is drawn", 1, 1, "\tx", 3, 1, "\tx"},
      {"escape is drawn", 1, 1, "\x1b[2J", 5, 1, "\x1b[2J"},
      {"high bytes are drawn", 1, 1, "\x80\xff", 3, 1, "\x80\xff"},
      {"other control codes are drawn", 1, 1, "\x01\x0b\x0c\x1f\x7f", 6, 1, "\x01\x0b\x0c\x1f\x7f"},
      {"column 80 wraps to the next row", 79, 1, "xyz", 2, 2, std::string(78, ' ') + "xy"},
      {"line feed on row 25 scrolls", 1, 25, "\n", 1, 25, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.goto_xy(c.start_x, c.start_y);
    bool bell = false;
    // put() returns true for a bell; |= still calls it for every code after one has rung, where a
    // short-circuiting || would skip the rest.
    for (char ch : c.codes) bell |= screen.put(static_cast<unsigned char>(ch));
    EXPECT_EQ(screen.cursor_x(), c.x);
    EXPECT_EQ(screen.cursor_y(), c.y);
    EXPECT_EQ(trimmed_row(screen, 1), c.row1);
    EXPECT_EQ(bell, c.codes.find('\a') != std::string::npos);
  }
}

TEST(ScreenPutTest, DrawnCellsTakeCurrentColours) {
  Screen screen;
  screen.set_text_colour(15);
  screen.set_background_colour(4);
  screen.put('a');
  EXPECT_EQ(screen.cell(1, 1), (Cell{'a', 15, 4}));
}

TEST(ScreenScrollTest, ScrollsWithinTheWindowWithTheNewRowInCurrentColours) {
  Screen screen;
  put_all(screen, "above");
  screen.set_window(1, 2, 80, 4);
  put_all(screen, "one\r\ntwo\r\nthree");
  // Changed only after the three rows are full, so blue at the far end of row 4 can come only from
  // the row the scroll brought in.
  screen.set_background_colour(kBlue);
  // Takes the changes of the set-up first, so that those checked below belong to the last line
  // alone.
  screen.take_changes();
  put_all(screen, "\r\nfour");
  EXPECT_EQ(trimmed_row(screen, 1), "above");
  EXPECT_EQ(trimmed_row(screen, 2), "two");
  EXPECT_EQ(trimmed_row(screen, 3), "three");
  EXPECT_EQ(trimmed_row(screen, 4), "four");
  EXPECT_EQ(screen.cell(80, 4), (Cell{' ', kLightGrey, kBlue}));
  EXPECT_EQ(screen.cell(1, 5), Cell{});
  EXPECT_EQ(screen.cursor_y(), 3);
  Screen::Changes changes = screen.take_changes();
  EXPECT_TRUE(changes.any);
  EXPECT_EQ(changes.scrolls, (std::vector<Rect>{{1, 2, 80, 4}}));
}

// The scroll comes with the character that fills the last cell, not with the one after it: x is
// already on row 24 when put() returns.
TEST(ScreenScrollTest, WrapPastTheLastCellScrolls) {
  Screen screen;
  screen.goto_xy(80, 25);
  screen.put('x');
  EXPECT_EQ(screen.cursor_x(), 1);
  EXPECT_EQ(screen.cursor_y(), 25);
  EXPECT_EQ(screen.cell(80, 24).ch, 'x');
  EXPECT_EQ(screen.take_changes().scrolls.size(), 1u);
}

TEST(ScreenScrollTest, NarrowWindowWrapsAtItsRightEdgeAndScrollsOnlyItself) {
  Screen screen;
  screen.set_window(5, 1, 7, 2);
  // The window is 3 columns by 2 rows: abc fills the first row and def the second, the wrap after
  // f scrolls abc away, and gh goes on the emptied row. The four blanks expected before the text
  // are screen columns 1 to 4, outside the window.
  put_all(screen, "abcdefgh");
  EXPECT_EQ(trimmed_row(screen, 1), "    def");
  EXPECT_EQ(trimmed_row(screen, 2), "    gh");
  EXPECT_EQ(trimmed_row(screen, 3), "");
  EXPECT_EQ(screen.cursor_x(), 3);
  EXPECT_EQ(screen.cursor_y(), 2);
}

TEST(ScreenStdoutTest, NewlineEndsTheLineAndCoveredCellsKeepTheirColours) {
  Screen screen;
  screen.set_background_colour(kBlue);
  screen.clear_window();
  // Neither this background nor the white text colour may show in the result: put_stdout() writes
  // in light grey and keeps the blue already in the cell.
  screen.set_background_colour(0);
  screen.set_text_colour(15);
  screen.goto_xy(5, 3);
  for (char c : std::string("ab\ncd")) screen.put_stdout(static_cast<unsigned char>(c));
  EXPECT_EQ(screen.cell(5, 3), (Cell{'a', kLightGrey, kBlue}));
  // The line feed also returns to column 1, so c is at 1,4; with put() it would have stayed in
  // column 7.
  EXPECT_EQ(screen.cell(1, 4), (Cell{'c', kLightGrey, kBlue}));
  EXPECT_EQ(screen.cursor_x(), 3);
  EXPECT_EQ(screen.cursor_y(), 4);
}

TEST(ScreenStdoutTest, ControlCodesAndScrollAsOnTheConsole) {
  Screen screen;
  screen.goto_xy(1, 25);
  // Backspace and carriage return only move the cursor, so X replaces a and leaves bc standing.
  // The line feed on row 25 then scrolls Xbc up to row 24.
  for (char c : std::string("abc\b\rX\n")) screen.put_stdout(static_cast<unsigned char>(c));
  EXPECT_EQ(trimmed_row(screen, 24), "Xbc");
  EXPECT_EQ(screen.cursor_x(), 1);
  EXPECT_EQ(screen.cursor_y(), 25);
  EXPECT_TRUE(screen.put_stdout('\a'));
}

TEST(ScreenCursorTest, GotoOutsideTheWindowIsIgnored) {
  struct {
    int x, y;
    bool moves;
  } cases[] = {{1, 1, true},  {30, 10, true}, {0, 5, false},  {31, 5, false},
               {5, 0, false}, {5, 11, false}, {-1, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Screen screen;
    // Columns 11 to 40 and rows 11 to 20 make a window of 30 by 10, so 30,10 is the last position
    // taken and 31,5 and 5,11 are just past it.
    screen.set_window(11, 11, 40, 20);
    // A starting point away from the edges tells ignoring from clamping: 31,5 must leave the
    // cursor at 2,3, not at 30,5.
    screen.goto_xy(2, 3);
    screen.goto_xy(c.x, c.y);
    EXPECT_EQ(screen.cursor_x(), c.moves ? c.x : 2);
    EXPECT_EQ(screen.cursor_y(), c.moves ? c.y : 3);
  }
}

}  // namespace
}  // namespace mirdlek
