// Every byte sequence the terminal backend sends to a terminal is composed
// here. The whole terminal contract:
//
//   keypad transmit on     the terminfo entry's smkx, before every full
//                          redraw, and its rmkx on handing back: the keypad's
//                          Enter then sends ESC O M, never a line feed
//   ESC [ 0 m              reset colours (first update, and on handing back)
//   ESC [ Pf ; Pb m        colours: Pf 30-37 or 90-97, Pb 40-47 or 100-107
//                          (either may come alone); 39 and 49 never sent
//   ESC [ H                cursor home
//   ESC [ row ; col H      cursor to a position
//   ESC [ n A / C / D      cursor up / right / left n cells
//   ESC [ 2 J              erase the terminal (in the current background
//                          where the terminal has bce)
//   ESC [ K                erase to the end of the row (only with bce)
//   ESC [ top ; bottom r   scrolling region, then ESC [ r to reset it
//                          (only when the view does not fill the terminal)
//   CR, LF, BS             cursor to column 1, one row down (scrolling at the
//                          bottom, as output post-processing is off), one left
//   BEL                    the console's bell
//   UTF-8 glyphs           each model byte as its code page 437 glyph, so no
//                          byte of the model is ever sent as a control code
//
// After a glyph is written in the terminal's last column the cursor's
// position is taken as unknown (terminals differ in their pending-wrap
// state), and the next move is absolute.
#include "terminal/renderer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "console/cp437.h"

namespace mirdlek {
namespace {

constexpr int kTerminalDefault = 254;  // the terminal's own default colour
constexpr Cell kUnknownCell{0, 255, 255};

// The palette's order (blue before red) differs from ANSI's (red before blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int sgr_foreground(int c) {
  return (c < 8 ? 30 : 90) + kAnsiColour[c & 7];
}
int sgr_background(int c) {
  return (c < 8 ? 40 : 100) + kAnsiColour[c & 7];
}

// Two cells look alike when they show the same glyph on the same
// background; the text colour of a blank cannot be seen.
bool looks_same(const Cell& shown, const Cell& wanted) {
  if (shown.ch != wanted.ch || shown.bg != wanted.bg) return false;
  return wanted.ch == ' ' || shown.fg == wanted.fg;
}

std::string csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

std::string repeated(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

const std::string& shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

}  // namespace

Renderer::Renderer(int columns, int rows, bool bce, std::string keypad_on, std::string keypad_off)
    : columns_(1),
      rows_(1),
      bce_(bce),
      keypad_on_(std::move(keypad_on)),
      keypad_off_(std::move(keypad_off)) {
  resize(columns, rows);
}

void Renderer::resize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  offset_ = std::min(offset_, kScreenRows - view_rows());
  invalidate();
}

void Renderer::invalidate() {
  full_redraw_ = true;
  cursor_known_ = false;
  pen_known_ = false;
  shadow_.assign(static_cast<size_t>(view_rows() * view_columns()), kUnknownCell);
}

int Renderer::view_rows() const {
  return std::min(rows_, kScreenRows);
}
int Renderer::view_columns() const {
  return std::min(columns_, kScreenColumns);
}

std::string Renderer::render(Screen& screen) {
  out_.clear();
  screen_ = &screen;
  Screen::Changes changes = screen.take_changes();
  if (full_redraw_) {
    out_ += keypad_on_;
    out_ += "\x1b[0m";
    pen_ = Pen{kTerminalDefault, kTerminalDefault};
    pen_known_ = true;
    follow_cursor(screen);
    clear_terminal(screen);
    full_redraw_ = false;
  } else {
    for (const Rect& window : changes.scrolls) apply_scroll(screen, window);
    follow_cursor(screen);
    if (changed_cells(screen) > view_rows() * view_columns() / 2) clear_terminal(screen);
  }
  draw_changes(screen);
  place_cursor(screen);
  out_.append(static_cast<size_t>(pending_bells_), '\a');
  pending_bells_ = 0;
  screen_ = nullptr;
  return std::move(out_);
}

std::string Renderer::finish(Screen& screen) {
  std::string bytes = render(screen);
  bool at_line_start = screen.cursor_column() == 1;
  bytes += release();
  if (!at_line_start) bytes += "\r\n";
  return bytes;
}

std::string Renderer::release() {
  invalidate();
  return keypad_off_ + "\x1b[0m";
}

// Erases the whole terminal in the colours most of the view has, so that
// only the cells that differ from them need drawing.
void Renderer::clear_terminal(const Screen& screen) {
  std::map<std::pair<int, int>, int> counts;
  for (int row = 1; row <= view_rows(); ++row)
    for (int column = 1; column <= view_columns(); ++column) {
      const Cell& cell = model(screen, column, row);
      ++counts[{cell.fg, cell.bg}];
    }
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  if (bce_) set_pen(most->first.first, most->first.second);
  out_ += "\x1b[2J";
  Cell blank{' ', static_cast<uint8_t>(pen_.fg),
             static_cast<uint8_t>(bce_ ? pen_.bg : kTerminalDefault)};
  std::fill(shadow_.begin(), shadow_.end(), blank);
}

// A scroll of the model's window becomes a scroll of the terminal rows that
// show it, when the window spans whole rows; otherwise its cells are redrawn.
void Renderer::apply_scroll(const Screen& screen, const Rect& window) {
  if (window.left != 1 || window.right != kScreenColumns) return;
  int top = std::max(window.top - offset_, 1);
  int bottom = std::min(window.bottom - offset_, view_rows());
  if (bottom - top < 1) return;
  scroll_terminal(top, bottom, 1, screen.background_colour());
}

// The view moves as little as it can to show the cursor's row, and never
// beyond the model's last row: a terminal that has grown shows the whole
// model again.
int Renderer::offset_showing(int cursor_row) const {
  int wanted = offset_;
  if (cursor_row <= offset_) wanted = cursor_row - 1;
  if (cursor_row > offset_ + view_rows()) wanted = cursor_row - view_rows();
  return std::clamp(wanted, 0, kScreenRows - view_rows());
}

// Keeps the model's cursor row in view on a terminal with fewer rows than
// the model; moving the view down is a terminal scroll.
void Renderer::follow_cursor(const Screen& screen) {
  int wanted = offset_showing(screen.cursor_row());
  int shift = wanted - offset_;
  offset_ = wanted;
  if (shift > 0 && !full_redraw_ && shift < view_rows())
    scroll_terminal(1, view_rows(), shift, model(screen, 1, view_rows()).bg);
  else if (shift != 0)
    std::fill(shadow_.begin(), shadow_.end(), kUnknownCell);
}

void Renderer::scroll_terminal(int top, int bottom, int count, int background) {
  if (bce_ && pen_.bg != background) set_pen(pen_known_ ? pen_.fg : kLightGrey, background);
  bool whole_terminal = top == 1 && bottom == rows_;
  if (whole_terminal) {
    move_to(cursor_known_ ? std::min(cursor_column_, columns_) : 1, bottom);
    out_ += repeated('\n', count);
  } else {
    out_ += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
    cursor_known_ = false;
    move_to(1, bottom);
    out_ += repeated('\n', count);
    out_ += "\x1b[r";
    cursor_known_ = true;
    cursor_column_ = cursor_row_ = 1;
  }
  Cell blank{' ', static_cast<uint8_t>(pen_.fg),
             static_cast<uint8_t>(bce_ ? pen_.bg : kTerminalDefault)};
  for (int row = top; row <= bottom; ++row)
    for (int column = 1; column <= view_columns(); ++column)
      shadow(column, row) = row + count <= bottom ? shadow(column, row + count) : blank;
}

int Renderer::changed_cells(const Screen& screen) {
  int changed = 0;
  for (int row = 1; row <= view_rows(); ++row)
    for (int column = 1; column <= view_columns(); ++column)
      if (!looks_same(shadow(column, row), model(screen, column, row))) ++changed;
  return changed;
}

void Renderer::draw_changes(const Screen& screen) {
  for (int row = 1; row <= view_rows(); ++row)
    for (int column = 1; column <= view_columns(); ++column) {
      const Cell& wanted = model(screen, column, row);
      if (looks_same(shadow(column, row), wanted)) continue;
      if (erase_rest_of_row(screen, column, row)) break;
      draw_cell(wanted, column, row);
    }
}

// Where the rest of a row is blank in one background and several of its
// cells differ, one erase replaces them all.
bool Renderer::erase_rest_of_row(const Screen& screen, int column, int row) {
  constexpr int kWorthErasing = 8;
  if (!bce_) return false;
  int background = model(screen, column, row).bg;
  int differing = 0;
  for (int c = column; c <= view_columns(); ++c) {
    const Cell& cell = model(screen, c, row);
    if (cell.ch != ' ' || cell.bg != background) return false;
    if (!looks_same(shadow(c, row), cell)) ++differing;
  }
  if (differing < kWorthErasing) return false;
  move_to(column, row);
  set_pen(pen_known_ ? pen_.fg : kLightGrey, background);
  out_ += "\x1b[K";
  for (int c = column; c <= view_columns(); ++c)
    shadow(c, row) = Cell{' ', static_cast<uint8_t>(pen_.fg), static_cast<uint8_t>(background)};
  return true;
}

void Renderer::draw_cell(const Cell& cell, int column, int row) {
  move_to(column, row);
  set_pen_for(cell);
  out_ += cp437_glyph(cell.ch);
  shadow(column, row) = Cell{cell.ch, static_cast<uint8_t>(pen_.fg), cell.bg};
  if (column >= columns_) {
    cursor_known_ = false;  // pending wrap: where the cursor is depends on the terminal
  } else {
    cursor_column_ = column + 1;
  }
}

void Renderer::place_cursor(const Screen& screen) {
  move_to(std::min(screen.cursor_column(), columns_), screen.cursor_row() - offset_);
}

void Renderer::move_to(int column, int row) {
  if (cursor_known_ && cursor_column_ == column && cursor_row_ == row) return;
  std::string best = row == 1 && column == 1
                         ? std::string("\x1b[H")
                         : "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  if (cursor_known_) {
    std::string vertical;
    if (row > cursor_row_)
      vertical = row - cursor_row_ <= 4 ? repeated('\n', row - cursor_row_) : best;
    if (row < cursor_row_) vertical = csi(cursor_row_ - row, 'A');
    std::string direct = vertical + horizontal_move(cursor_column_, column, row);
    std::string from_line_start = "\r" + vertical + horizontal_move(1, column, row);
    // On ties, a line end reads as CR LF and a step back as backspaces.
    if (row == cursor_row_) std::swap(direct, from_line_start);
    best = shorter(shorter(best, from_line_start), direct);
  }
  out_ += best;
  cursor_known_ = true;
  cursor_column_ = column;
  cursor_row_ = row;
}

std::string Renderer::horizontal_move(int from, int to, int row) const {
  if (from == to) return "";
  if (to == 1) return "\r";
  if (to < from) return from - to < 4 ? repeated('\b', from - to) : csi(from - to, 'D');
  return shorter(csi(to - from, 'C'), rewrite_cells(from, to, row));
}

// Moving right over cells by writing them again is often cheaper than a
// cursor sequence; it is possible when they need no colour change. Every
// cell left of the one being drawn already shows what the model holds.
std::string Renderer::rewrite_cells(int from, int to, int row) const {
  constexpr size_t kTooLong = 16;
  std::string glyphs;
  for (int column = from; column < to; ++column) {
    const Cell& cell = model(*screen_, column, row);
    bool same_pen = pen_known_ && cell.bg == pen_.bg && (cell.ch == ' ' || cell.fg == pen_.fg);
    if (!same_pen || !looks_same(shadow_[(row - 1) * view_columns() + (column - 1)], cell))
      return std::string(kTooLong, '?');
    glyphs += cp437_glyph(cell.ch);
    if (glyphs.size() >= kTooLong) return std::string(kTooLong, '?');
  }
  return glyphs;
}

void Renderer::set_pen(int fg, int bg) {
  std::string codes;
  if (!pen_known_ || fg != pen_.fg) codes = std::to_string(sgr_foreground(fg));
  if (!pen_known_ || bg != pen_.bg) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(sgr_background(bg));
  }
  pen_ = Pen{fg, bg};
  pen_known_ = true;
  if (!codes.empty()) out_ += "\x1b[" + codes + "m";
}

void Renderer::set_pen_for(const Cell& cell) {
  bool blank_keeps_text_colour = cell.ch == ' ' && pen_known_ && pen_.fg != kTerminalDefault;
  set_pen(blank_keeps_text_colour ? pen_.fg : cell.fg, cell.bg);
}

}  // namespace mirdlek
