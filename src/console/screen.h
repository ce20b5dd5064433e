// The in-memory text screen: 80x25 cells of a byte and a colour pair, one
// active window and a cursor. It is the only truth about what the console
// shows and where the cursor stands; backends render it, they never answer
// cursor queries themselves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirdlek {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The palette colours the program names.
constexpr uint8_t kBlue = 1;
constexpr uint8_t kLightGrey = 7;

struct Cell {
  unsigned char ch = ' ';
  uint8_t fg = kLightGrey;  // 16-colour text palette, 0-15
  uint8_t bg = 0;           // 0-15
  bool operator==(const Cell&) const = default;
};

// The codes the console acts on instead of drawing their glyph: NUL (which
// does nothing), the bell, Backspace, line feed and carriage return.
constexpr bool draws_no_glyph(unsigned char c) {
  return c == 0 || c == 7 || c == 8 || c == 10 || c == 13;
}

// A window: inclusive screen coordinates, 1-based.
struct Rect {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  // All blanks in light grey on black, the window the whole screen, and
  // everything marked changed so that the first present shows it.
  Screen();

  // An invalid rectangle is ignored; otherwise the cursor goes to its top left.
  void set_window(int left, int top, int right, int bottom);
  // Blanks in the current colours; cursor to 1,1 of the window.
  void clear_window();
  // Colours for the cells drawn from now on; only the low four bits count.
  void set_text_colour(int c) { fg_ = static_cast<uint8_t>(c & 15); }
  void set_background_colour(int c) { bg_ = static_cast<uint8_t>(c & 15); }

  // One code through the console's control-character rules. Returns true
  // when the code is the bell, which the screen cannot show.
  bool put(unsigned char c);
  // One code as the standard output stream writes it: "\n" ends the line,
  // and drawn cells keep the colours they had.
  bool put_stdout(unsigned char c);

  int cursor_x() const { return cx_; }  // window-relative, 1-based
  int cursor_y() const { return cy_; }
  // A position outside the window is ignored.
  void goto_xy(int x, int y);

  // The active window and the background that scrolling fills with.
  const Rect& window() const { return window_; }
  uint8_t background_colour() const { return bg_; }
  // Screen coordinates, 1-based; a position off the screen reads as a blank
  // cell, so no reader can reach past the screen.
  const Cell& cell(int column, int row) const;
  // Every cell, row by row from the top left: cell (column, row) is at
  // (row - 1) * kScreenColumns + column - 1.
  const std::array<Cell, kScreenColumns * kScreenRows>& cells() const { return cells_; }
  int cursor_column() const { return window_.left + cx_ - 1; }  // screen coordinates
  int cursor_row() const { return window_.top + cy_ - 1; }
  // The bytes of one screen row, trailing blanks kept.
  std::string row_text(int row) const;

  // What changed since the last take_changes(): the window scrolls in order
  // (a renderer may scroll the terminal instead of redrawing), and whether
  // anything at all changed.
  struct Changes {
    std::vector<Rect> scrolls;
    // The window cleared last, and how many of the scrolls came before it.
    std::optional<Rect> cleared;
    size_t scrolls_before_clear = 0;
    bool any = false;
  };
  Changes take_changes();

 private:
  static int index(int column, int row) { return (row - 1) * kScreenColumns + (column - 1); }
  void draw(unsigned char c, bool keep_colours);
  void line_feed();
  void scroll_up();
  int width() const { return window_.right - window_.left + 1; }
  int height() const { return window_.bottom - window_.top + 1; }

  std::array<Cell, kScreenColumns * kScreenRows> cells_;  // row by row
  Rect window_;
  int cx_ = 1, cy_ = 1;               // cursor, window-relative
  uint8_t fg_ = kLightGrey, bg_ = 0;  // colours for the next drawn cell
  Changes changes_;                   // since the last take_changes()
};

}  // namespace mirdlek
