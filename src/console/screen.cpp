#include "console/screen.h"

#include <algorithm>

namespace mirdlek {

namespace {

using Cells = std::array<Cell, kScreenColumns * kScreenRows>;

// Every cell a blank in the default colours, made once: a screen starts as
// a copy of it, which costs far less than setting its cells one by one.
const Cells& blank_screen() {
  static const Cells blank = [] {
    Cells cells;
    cells.fill(Cell{});
    return cells;
  }();
  return blank;
}

}  // namespace

Screen::Screen() : cells_(blank_screen()) {
  changes_.any = true;
}

void Screen::set_window(int left, int top, int right, int bottom) {
  bool valid = left >= 1 && top >= 1 && right <= kScreenColumns && bottom <= kScreenRows &&
               left <= right && top <= bottom;
  if (!valid) return;
  window_ = Rect{left, top, right, bottom};
  cx_ = cy_ = 1;
  changes_.any = true;
}

// The window's top row is blanked cell by cell and copied, as a block, to
// each row below it: the program clears the whole screen at every start.
void Screen::clear_window() {
  Cell* top_row = &cells_[index(window_.left, window_.top)];
  std::fill(top_row, top_row + width(), Cell{' ', fg_, bg_});
  for (int row = window_.top + 1; row <= window_.bottom; ++row)
    std::copy(top_row, top_row + width(), &cells_[index(window_.left, row)]);
  cx_ = cy_ = 1;
  changes_.cleared = window_;
  changes_.scrolls_before_clear = changes_.scrolls.size();
  changes_.any = true;
}

bool Screen::put(unsigned char c) {
  switch (c) {
    case 0:
      return false;
    case 7:
      return true;
    case 8:
      if (cx_ > 1) --cx_;
      break;
    case 10:
      line_feed();
      break;
    case 13:
      cx_ = 1;
      break;
    default:
      draw(c, false);
      return false;
  }
  changes_.any = true;
  return false;
}

bool Screen::put_stdout(unsigned char c) {
  if (c == '\n') {
    cx_ = 1;
    line_feed();
    changes_.any = true;
    return false;
  }
  if (draws_no_glyph(c)) return put(c);
  draw(c, true);
  return false;
}

void Screen::goto_xy(int x, int y) {
  if (x < 1 || y < 1 || x > width() || y > height()) return;
  cx_ = x;
  cy_ = y;
  changes_.any = true;
}

const Cell& Screen::cell(int column, int row) const {
  static constexpr Cell kOffScreen{};
  bool on_screen = column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
  return on_screen ? cells_[index(column, row)] : kOffScreen;
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= kScreenColumns; ++col) text += static_cast<char>(cell(col, row).ch);
  return text;
}

Screen::Changes Screen::take_changes() {
  // Moving leaves the flag and the count as they were, so the record is reset explicitly.
  Changes taken = std::move(changes_);
  changes_ = Changes{};
  return taken;
}

void Screen::draw(unsigned char c, bool keep_colours) {
  Cell& target = cells_[index(cursor_column(), cursor_row())];
  target.ch = c;
  if (!keep_colours) {
    target.fg = fg_;
    target.bg = bg_;
  }
  changes_.any = true;
  // The wrap is immediate: in an 80-column window, drawing at column 80 makes cx_ 81, so filling
  // the bottom right cell scrolls at once.
  if (++cx_ > width()) {
    cx_ = 1;
    line_feed();
  }
}

void Screen::line_feed() {
  if (cy_ < height())
    ++cy_;
  else
    scroll_up();
}

// Each row of the window is one run of cells, moved as a block: a reply
// that wraps on the bottom row scrolls at every line.
void Screen::scroll_up() {
  const int width = window_.right - window_.left + 1;
  for (int row = window_.top; row < window_.bottom; ++row) {
    const Cell* below = &cells_[index(window_.left, row + 1)];
    std::copy(below, below + width, &cells_[index(window_.left, row)]);
  }
  Cell* bottom = &cells_[index(window_.left, window_.bottom)];
  std::fill(bottom, bottom + width, Cell{' ', fg_, bg_});
  changes_.scrolls.push_back(window_);
  changes_.any = true;
}

}  // namespace mirdlek
