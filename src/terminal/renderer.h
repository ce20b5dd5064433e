// Draws the screen model on an ANSI terminal with as few bytes as it can.
//
// The renderer keeps a shadow of what the terminal shows and, for each
// update, composes only what changed: glyphs where the cursor already
// stands, a cursor move only when one is needed, terminal scrolling where
// the model's window scrolled. It never touches a file descriptor; the
// terminal backend writes what it returns.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace mirdlek {

class Renderer {
 public:
  // bce: the terminal fills erased and scrolled-in cells with the current
  // background colour (terminfo "bce"). keypad_on, keypad_off: the
  // terminal's keypad transmit mode (terminfo smkx, rmkx), sent with every
  // full redraw and on handing the terminal back; empty for none.
  Renderer(int columns, int rows, bool bce, std::string keypad_on = {},
           std::string keypad_off = {});

  // The terminal's new size; its contents are taken as lost.
  void resize(int columns, int rows);
  // The terminal's contents and modes are unknown (after a suspension, or
  // before the first update): the next update clears and redraws it all.
  void invalidate();
  void bell() { ++pending_bells_; }

  // The bytes that bring the terminal from what it shows to the model.
  std::string render(Screen& screen);
  // The bytes that hand the terminal back to the shell: the last screen
  // stays, colours reset, the cursor at the start of a line.
  std::string finish(Screen& screen);
  // The bytes that put the terminal's colours and keypad back as they were,
  // without drawing or moving the cursor: for a terminal the shell has taken
  // back already. The next update redraws everything.
  std::string release();

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // The model row shown on the terminal's first row, less one: from 0 to
  // the model rows the terminal has no room for.
  int view_offset() const { return offset_; }

 private:
  // The colours the terminal draws with.
  struct Pen {
    int fg, bg;
  };

  int view_rows() const;
  int view_columns() const;
  Cell& shadow(int column, int row) { return shadow_[(row - 1) * view_columns() + (column - 1)]; }
  const Cell& model(const Screen& screen, int column, int row) const {
    return screen.cell(column, offset_ + row);
  }

  void clear_terminal(const Screen& screen);
  void apply_scroll(const Screen& screen, const Rect& window);
  int offset_showing(int cursor_row) const;
  void follow_cursor(const Screen& screen);
  void scroll_terminal(int top, int bottom, int count, int background);
  int changed_cells(const Screen& screen);
  void draw_changes(const Screen& screen);
  bool erase_rest_of_row(const Screen& screen, int column, int row);
  void draw_cell(const Cell& cell, int column, int row);
  void place_cursor(const Screen& screen);

  void move_to(int column, int row);
  std::string horizontal_move(int from, int to, int row) const;
  std::string rewrite_cells(int from, int to, int row) const;
  void set_pen(int fg, int bg);
  void set_pen_for(const Cell& cell);

  int columns_, rows_;                      // the terminal's size
  bool bce_;                                // erasing fills with the current background
  std::string keypad_on_, keypad_off_;      // keypad transmit mode on and off
  std::vector<Cell> shadow_;                // what the terminal shows, view row by view row
  int offset_ = 0;                          // model rows above the terminal's first row
  bool full_redraw_ = true;                 // the next update clears and redraws everything
  bool cursor_known_ = false;               // whether cursor_column_/row_ hold
  int cursor_column_ = 1, cursor_row_ = 1;  // the terminal's cursor, 1-based
  bool pen_known_ = false;                  // whether pen_ holds
  Pen pen_{0, 0};                           // the terminal's colours
  int pending_bells_ = 0;                   // rung with the next update
  const Screen* screen_ = nullptr;          // the model of the update in progress
  std::string out_;                         // the bytes of the update in progress
};

}  // namespace mirdlek
