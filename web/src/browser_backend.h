// The console in a web page: the screen model drawn into the page's cells,
// keys and waits awaited from the page's event loop, the clock read from the
// browser. The page's side of each service lives in page.js.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/backend.h"

namespace mirdlek {

// One cell as the page receives it: the cell's index on the screen (row by
// row from 0), its byte and its two colours, packed into 32 bits.
uint32_t pack_cell(int index, const Cell& cell);

// What the page must do to show a screen whose cells it last saw as `shown`:
// the full-width scrolls to apply first, as row moves, and then the cells
// that still differ. `shown` is brought up to date.
struct ScreenUpdate {
  struct RowMove {
    int top, bottom;  // the rows of a window that scrolled up by one, 1-based
  };
  std::vector<RowMove> row_moves;
  std::vector<uint32_t> cells;  // pack_cell of each changed cell
};
using ShownCells = std::array<Cell, kScreenColumns * kScreenRows>;
ScreenUpdate screen_update(const Screen::Changes& changes, const Screen& screen, ShownCells& shown);

// A key as the page reports it: -1 when the run is to end, 0-255 a byte,
// 256 plus its scan code an extended key.
constexpr int kPageKeyEnd = -1;
constexpr int kPageExtendedKey = 256;
Key key_from_page(int code);

class BrowserBackend : public ConsoleBackend {
 public:
  BrowserBackend();

  void bell() override;
  // Noted, and drawn into the page at the next wait (or at the end).
  void present(Screen& screen) override;
  // Ends the run when the visitor has ended it (Ctrl-C, restart, another
  // knowledge base) while the key was awaited.
  Key next_key() override;
  // Throws RunEnded when the visitor ends the run during the wait.
  void sleep_ms(int ms) override;
  LocalTime now() override;
  // Draws the screen last presented into the page, if it has not been: at
  // each wait, and once the run is over.
  void show();

 private:
  ShownCells shown_;  // what the page shows, as far as this backend told it
  int cursor_index_ = -1;
  Screen* unshown_ = nullptr;  // presented since the page was last drawn into
};

}  // namespace mirdlek
