/*
 * Checks the bytes a Renderer writes for a Screen in two ways. Fixed cases compare them with exact
 * escape sequences; longer runs feed them to a MiniTerminal and compare its cells and cursor with
 * the screen. A Renderer remembers what it has sent, so render() returns only the difference since
 * the call before, and tests of small updates render once and drop that first full redraw. After
 * resize() or invalidate() the next render has to fill a blank terminal completely.
 */
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <utility>

#include "console/cp437.h"
#include "terminal/mini_terminal.h"

namespace mirdlek {
namespace {

using testing_support::MiniTerminal;

// The screen as start-up leaves it: light grey on blue, cleared.
Screen blue_screen() {
  // The colours are set before the clear because clearing fills the cells with the current
  // background.
  Screen screen;
  screen.set_background_colour(kBlue);
  screen.set_text_colour(kLightGrey);
  screen.clear_window();
  return screen;
}

void put_all(Screen& screen, std::string_view text) {
  for (char c : text) screen.put(static_cast<unsigned char>(c));
}

TEST(RendererTest, FirstUpdateResetsErasesInTheScreenColoursAndHomes) {
  Screen screen = blue_screen();
  Renderer renderer(80, 25, true);
  // Colours come before the erase, since erased cells take the current background. The second
  // render finds nothing changed and returns an empty string.
  EXPECT_EQ(renderer.render(screen), "\x1b[0m\x1b[37;44m\x1b[2J\x1b[H");
  EXPECT_EQ(renderer.render(screen), "");
}

struct UpdateCase {
  const char* name;
  int columns, rows;
  bool bce;
  std::function<void(Screen&)> before;  // drawn and shown first
  std::function<void(Screen&)> change;
  std::string expected;  // what showing the change writes
};

TEST(RendererTest, UpdatesWriteOnlyWhatChanged) {
  auto nothing = [](Screen&) {};
  // Captures the string by value: the lambda is stored in a case and runs after the argument is
  // gone.
  auto text = [](std::string s) { return [s](Screen& screen) { put_all(screen, s); }; };
  const std::string blanks79(79, ' ');
  const UpdateCase cases[] = {
      {"typing after a clear writes the glyphs alone", 80, 25, true, nothing, text("ab"), "ab"},
      {"escape in the model is its glyph", 80, 25, true, nothing, text("\x1b[2J"), "\u2190[2J"},
      {"backspaces move back without erasing", 80, 25, true, nothing, text("abc\b\b"), "abc\b\b"},
      {"a line end is a carriage return and a line feed", 80, 25, true, nothing, text("ab\r\n"),
       "ab\r\n"},
      {"a text colour change", 80, 25, true, nothing,
       [](Screen& s) {
         // Colour 14 is 8 + 6: the 8 makes it bright, hence the 90 range, and 6 with its blue and
         // red bits swapped is 3, giving 93. The unchanged background is not sent.
         s.set_text_colour(14);
         s.put('x');
       },
       "\x1b[93mx"},
      {"a background change maps blue and red to ANSI order", 80, 25, true, nothing,
       [](Screen& s) {
         // Blue is bit 0 and red bit 2 here, the other way round in ANSI: background 4 becomes 41
         // and text 1 becomes 34.
         s.set_background_colour(4);
         s.set_text_colour(1);
         s.put('x');
       },
       "\x1b[34;41mx"},
      {"a scroll at the bottom is one line feed", 80, 25, true,
       [](Screen& s) {
         // The cursor ends at column 2 of the bottom row, so the line end scrolls the model. A
         // line feed scrolls the terminal too, and the carriage return then reaches column 1 for
         // the 'y'.
         s.goto_xy(1, 25);
         s.put('x');
       },
       text("\r\ny"), "\n\ry"},
      {"without bce the scrolled-in row is redrawn", 80, 25, false,
       [](Screen& s) {
         // The incoming row may lack the blue background, so 79 blanks follow the 'y'. They fill
         // the row to column 80, and an absolute move returns the cursor to column 2.
         s.goto_xy(1, 25);
         s.put('x');
       },
       text("\r\ny"), "\n\ry" + blanks79 + "\x1b[25;2H"},
      {"the last column makes the next move absolute", 80, 25, true,
       [](Screen& s) { s.goto_xy(79, 1); }, text("xy"), "xy\x1b[2;1H"},
      {"a short hop right rewrites the cells between", 80, 25, true, text("abcdef"),
       [](Screen& s) {
         // Only columns 1 and 4 change. Writing "bc" again takes two bytes to reach column 4,
         // fewer than a cursor sequence.
         s.goto_xy(1, 1);
         put_all(s, "Xbc");
         s.put('D');
       },
       "\rXbcD"},
      {"a scroll inside a shorter window uses a scrolling region", 80, 25, true,
       [](Screen& s) {
         // Rows 11 to 25 must stay, so the line feed is sent with scrolling limited to rows 1 to
         // 10. Setting or resetting the region homes the cursor, hence an absolute move after
         // each.
         s.set_window(1, 1, 80, 10);
         s.goto_xy(1, 10);
       },
       text("\n"), "\x1b[1;10r\x1b[10;1H\n\x1b[r\x1b[10;1H"},
      {"a cursor below a 24-row terminal scrolls the view", 80, 24, true, text("row1"),
       [](Screen& s) {
         // Row 25 does not fit in 24 rows, so a line feed on the terminal's last row moves the
         // view down by one, and 'z' lands on terminal row 24.
         s.goto_xy(1, 25);
         s.put('z');
       },
       "\x1b[24;5H\n\rz"},
      {"a narrow terminal clips the row", 40, 25, true, nothing, text(std::string(50, 'a')),
       std::string(40, 'a') + "\x1b[1;40H"},
      {"clearing in another colour erases the terminal", 80, 25, true, text("hello"),
       [](Screen& s) {
         // The text colour is unchanged, so only 40 is sent. Erasing leaves the cursor on row 1
         // after "hello", and a carriage return is enough to reach home.
         s.set_background_colour(0);
         s.clear_window();
       },
       "\x1b[40m\x1b[2J\r"},
      {"a long blank tail is erased to the end of the row", 80, 25, true,
       text(std::string(30, 'w') + "\r"),
       [](Screen& s) { put_all(s, std::string(30, ' ') + "\r"); }, "\x1b[K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = blue_screen();
    Renderer renderer(c.columns, c.rows, c.bce);
    c.before(screen);
    // This result is dropped: it holds the first full redraw and the "before" drawing, which
    // leaves the change alone for the next render.
    renderer.render(screen);
    c.change(screen);
    EXPECT_EQ(renderer.render(screen), c.expected);
  }
}

TEST(RendererTest, BellRingsAfterTheDrawing) {
  Screen screen = blue_screen();
  Renderer renderer(80, 25, true);
  renderer.render(screen);
  screen.put('a');
  // Rings are counted, not merged: two calls give two bell bytes after the text, and the render
  // uses them up.
  renderer.bell();
  renderer.bell();
  EXPECT_EQ(renderer.render(screen), "a\a\a");
  EXPECT_EQ(renderer.render(screen), "");
}

TEST(RendererTest, EveryDrawnByteIsItsGlyphAndNeverAControlCode) {
  Screen screen = blue_screen();
  Renderer renderer(80, 25, true);
  renderer.render(screen);
  for (int byte = 1; byte < 256; ++byte) {
    // These four act on the model instead of filling a cell, so they have no glyph to compare.
    if (byte == 7 || byte == 8 || byte == 10 || byte == 13) continue;
    SCOPED_TRACE(byte);
    screen.goto_xy(1, 1);
    // Sends the move back to column 1 on its own, so that the next render holds the glyph alone.
    renderer.render(screen);
    screen.put(static_cast<unsigned char>(byte));
    EXPECT_EQ(renderer.render(screen), cp437_glyph(static_cast<unsigned char>(byte)));
  }
}

TEST(RendererTest, FinishResetsColoursAndLeavesTheCursorAtALineStart) {
  Screen screen = blue_screen();
  Renderer renderer(80, 25, true);
  renderer.render(screen);
  put_all(screen, "bye");
  EXPECT_EQ(renderer.finish(screen), "bye\x1b[0m\r\n");
  screen.put('\r');
  // This renderer has drawn nothing, so finish() does the full redraw itself. The cursor is
  // already in column 1, so no line end follows the colour reset.
  Renderer at_column_one(80, 25, true);
  EXPECT_EQ(at_column_one.finish(screen), "\x1b[0m\x1b[37;44m\x1b[2J\x1b[Hbye\r\x1b[0m");
}

TEST(RendererTest, KeypadTransmitModeIsOnForEveryFullRedrawAndOffWhenHandedBack) {
  Screen screen = blue_screen();
  Renderer renderer(80, 25, true, "<on>", "<off>");
  EXPECT_EQ(renderer.render(screen), "<on>\x1b[0m\x1b[37;44m\x1b[2J\x1b[H");
  put_all(screen, "a");
  EXPECT_EQ(renderer.render(screen), "a");
  EXPECT_EQ(renderer.finish(screen), "<off>\x1b[0m\r\n");
  // finish() has sent "<off>", so the next full redraw must switch the mode on again.
  renderer.invalidate();
  EXPECT_TRUE(renderer.render(screen).starts_with("<on>\x1b[0m"));
}

// What the terminal shows must be the model's view, whatever happened.
void expect_terminal_shows(const MiniTerminal& terminal, const Screen& screen,
                           const Renderer& renderer) {
  // A failed ASSERT leaves only this function, so callers that must stop wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(terminal.errors().empty()) << terminal.errors().front();
  int rows = std::min(renderer.rows(), kScreenRows);
  int columns = std::min(renderer.columns(), kScreenColumns);
  // The view lies within the model, and shows all of it where there is room.
  ASSERT_GE(renderer.view_offset(), 0);
  // With 24 rows the offset may be 0 or 1; with 25 or more it must be 0.
  ASSERT_LE(renderer.view_offset(), kScreenRows - rows);
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= columns; ++column) {
      const Cell& shown = terminal.at(column, row);
      const Cell& wanted = screen.cell(column, row + renderer.view_offset());
      ASSERT_EQ(shown.ch, wanted.ch) << "at " << column << "," << row;
      ASSERT_EQ(shown.bg, wanted.bg) << "at " << column << "," << row;
      // The text colour of a blank cannot be seen, so it may differ.
      if (wanted.ch != ' ') {
        ASSERT_EQ(shown.fg, wanted.fg) << "at " << column << "," << row;
      }
    }
  ASSERT_EQ(terminal.cursor_row(), screen.cursor_row() - renderer.view_offset());
  // A cursor past the right edge is held at the last column: screen column 51 shows as 40 on 40
  // columns.
  ASSERT_EQ(terminal.cursor_column(), std::min(screen.cursor_column(), renderer.columns()));
}

// One random console operation, weighted towards typing text.
void random_operation(Screen& screen, std::mt19937& random) {
  int choice = static_cast<int>(random() % 100);
  if (choice < 60) {
    int length = static_cast<int>(random() % 12) + 1;
    for (int i = 0; i < length; ++i) screen.put(static_cast<unsigned char>(32 + random() % 224));
  } else if (choice < 72) {
    put_all(screen, "\r\n");
  } else if (choice < 76) {
    put_all(screen, "\b\b\b");
  } else if (choice < 80) {
    screen.put(static_cast<unsigned char>(1 + random() % 31));
  } else if (choice < 85) {
    // Columns 0 to 81 and rows 0 to 26 reach one past each edge of the screen.
    screen.goto_xy(static_cast<int>(random() % 82), static_cast<int>(random() % 27));
  } else if (choice < 90) {
    screen.set_text_colour(static_cast<int>(random() % 16));
  } else if (choice < 93) {
    screen.set_background_colour(static_cast<int>(random() % 16));
  } else if (choice < 96) {
    screen.put_stdout('\n');
  } else if (choice < 98) {
    screen.clear_window();
  } else {
    // Top is at most 25 and bottom is 25, so the window has at least one row.
    int top = 1 + static_cast<int>(random() % 25);
    screen.set_window(1 + static_cast<int>(random() % 3), top, 80, 25);
  }
}

TEST(RendererTest, TerminalAlwaysShowsTheModelAfterRandomOperations) {
  struct {
    int columns, rows;
    bool bce;
  } terminals[] = {{80, 25, true}, {80, 25, false}, {80, 24, true},   {80, 24, false},
                   {40, 10, true}, {100, 30, true}, {100, 30, false}, {81, 26, true}};
  for (const auto& t : terminals) {
    SCOPED_TRACE(testing::Message() << t.columns << "x" << t.rows << (t.bce ? " bce" : ""));
    // The same seed replays the same operations for each terminal, since no draw depends on its
    // size.
    std::mt19937 random(12345);
    Screen screen = blue_screen();
    Renderer renderer(t.columns, t.rows, t.bce);
    MiniTerminal terminal(t.columns, t.rows, t.bce);
    for (int step = 0; step < 3000; ++step) {
      int operations = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < operations; ++i) random_operation(screen, random);
      if (step % 500 == 250) screen.set_window(1, 1, 80, 25);
      terminal.feed(renderer.render(screen));
      ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(terminal, screen, renderer)) << "step " << step;
    }
  }
}

// A terminal that grows after it was shorter than the screen: the view,
// moved down to follow the cursor on the bottom row, comes back up.
TEST(RendererTest, AViewThatGrowsShowsAsMuchOfTheScreenAsFits) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // columns and rows, in turn
  } cases[] = {
      {"80x24 to 120x40", {{80, 24}, {120, 40}}},
      {"80x24 to 80x25", {{80, 24}, {80, 25}}},
      {"60x20 to 80x25", {{60, 20}, {80, 25}}},
      {"20x5 to 1x1 to 80x25", {{20, 5}, {1, 1}, {80, 25}}},
      {"80x24 to 80x20 to 100x30", {{80, 24}, {80, 20}, {100, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = blue_screen();
    for (int row = 1; row <= kScreenRows; ++row) {
      screen.goto_xy(1, row);
      put_all(screen, "row " + std::to_string(row));
    }
    screen.goto_xy(1, kScreenRows);
    put_all(screen, "Question? ");
    auto [columns, rows] = c.sizes.front();
    Renderer renderer(columns, rows, true);
    for (auto [new_columns, new_rows] : c.sizes) {
      renderer.resize(new_columns, new_rows);
      // The new terminal is blank, so the comparison holds only if resize() leads to a full
      // redraw. With the cursor on row 25, the view offset must be 20 at 20x5, 24 at 1x1 and 0 at
      // 80x25.
      MiniTerminal terminal(new_columns, new_rows, true);
      terminal.feed(renderer.render(screen));
      ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(terminal, screen, renderer));
      put_all(screen, "x");  // typing goes on at the bottom row
      terminal.feed(renderer.render(screen));
      ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(terminal, screen, renderer));
    }
  }
}

TEST(RendererTest, TerminalShowsTheModelThroughRandomResizes) {
  const std::pair<int, int> sizes[] = {{80, 25}, {80, 24}, {120, 40}, {60, 20},
                                       {20, 5},  {1, 1},   {81, 26},  {79, 25}};
  std::mt19937 random(2024);
  Screen screen = blue_screen();
  Renderer renderer(80, 25, true);
  auto terminal = std::make_unique<MiniTerminal>(80, 25, true);
  for (int step = 0; step < 3000; ++step) {
    if (step % 40 == 0) {
      auto [columns, rows] = sizes[random() % std::size(sizes)];
      renderer.resize(columns, rows);
      terminal = std::make_unique<MiniTerminal>(columns, rows, true);
    }
    random_operation(screen, random);
    terminal->feed(renderer.render(screen));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(*terminal, screen, renderer)) << "step " << step;
  }
}

TEST(RendererTest, ResizeAndInvalidateRedrawEverything) {
  std::mt19937 random(99);
  Screen screen = blue_screen();
  for (int i = 0; i < 400; ++i) random_operation(screen, random);
  Renderer renderer(80, 25, true);
  // Lets the renderer take the screen as already shown, so the later full redraw comes from
  // resize() and not from a first render.
  renderer.render(screen);
  renderer.resize(60, 20);
  MiniTerminal small(60, 20, true);
  small.feed(renderer.render(screen));
  expect_terminal_shows(small, screen, renderer);
  renderer.invalidate();
  MiniTerminal fresh(60, 20, true);
  fresh.feed(renderer.render(screen));
  expect_terminal_shows(fresh, screen, renderer);
}

}  // namespace
}  // namespace mirdlek
