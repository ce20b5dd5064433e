#include "browser_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "console/run_end.h"

// The page's half of each service (page.js). Keys and waits are awaited
// promises: while the run waits, nothing of it runs in the page.
EM_JS(void, page_move_rows, (int top, int bottom), { mirdlekPage.moveRows(top, bottom); });
// The shift turns a byte address into an index of 32-bit words. The page gets a view of the
// caller's memory, not a copy, so it must finish with the cells before the call returns.
EM_JS(void, page_draw, (const uint32_t* cells, int count, int cursor),
      { mirdlekPage.draw(HEAPU32.subarray(cells >> 2, (cells >> 2) + count), cursor); });
EM_JS(void, page_bell, (), { mirdlekPage.bell(); });
EM_ASYNC_JS(int, page_next_key, (), { return await mirdlekPage.nextKey(); });
EM_ASYNC_JS(int, page_sleep, (int ms), { return await mirdlekPage.sleep(ms); });
// The order of the seven fields is the one now() indexes by.
EM_JS(void, page_now, (int* fields), {
  const t = mirdlekPage.now();
  HEAP32.set(
      [
        t.getFullYear(), t.getMonth() + 1, t.getDate(), t.getHours(), t.getMinutes(),
        t.getSeconds(), t.getMilliseconds()
      ],
      fields >> 2);
});

namespace mirdlek {

namespace {

int cell_index(int column, int row) {
  return (row - 1) * kScreenColumns + (column - 1);
}

// A window as wide as the screen scrolls as whole rows, which the page can
// move instead of redrawing them.
bool full_width(const Rect& window) {
  return window.left == 1 && window.right == kScreenColumns;
}

// The old top row wraps round to the bottom: rows A, B, C become B, C, A. The page's row move must
// wrap the same way for the copy to stay true.
void move_rows_up(ShownCells& shown, int top, int bottom) {
  auto first = shown.begin() + cell_index(1, top);
  std::rotate(first, first + kScreenColumns, shown.begin() + cell_index(1, bottom + 1));
}

}  // namespace

// The index must stay below 2048 and the foreground below 16, or they spill into the next field.
// Index 1, byte 65, colours 7 and 0 pack to 1 + 133120 + 3670016 = 3803137.
uint32_t pack_cell(int index, const Cell& cell) {
  return static_cast<uint32_t>(index) | uint32_t{cell.ch} << 11 | uint32_t{cell.fg} << 19 |
         uint32_t{cell.bg} << 23;
}

ScreenUpdate screen_update(const Screen::Changes& changes, const Screen& screen,
                           ShownCells& shown) {
  ScreenUpdate update;
  for (const Rect& window : changes.scrolls) {
    if (!full_width(window) || window.top == window.bottom) continue;
    update.row_moves.push_back({window.top, window.bottom});
    move_rows_up(shown, window.top, window.bottom);
  }
  // Both row by row, so that a cell's place in either is its index.
  const Cell* cells = screen.cells().data();
  Cell* seen = shown.data();
  for (int index = 0; index < static_cast<int>(shown.size()); ++index) {
    if (cells[index] == seen[index]) continue;
    seen[index] = cells[index];
    update.cells.push_back(pack_cell(index, cells[index]));
  }
  return update;
}

Key key_from_page(int code) {
  if (code == kPageKeyEnd) return Key{Key::Kind::End, 0};
  if (code >= kPageExtendedKey) return Key{Key::Kind::Extended, code - kPageExtendedKey};
  if (code >= 1 && code <= 255) return Key{Key::Kind::Byte, code};
  return Key{Key::Kind::End, 0};  // no key the page can send: the run ends as at kPageKeyEnd
}

// Every cell differs from a colour no cell can have, so the first present
// draws the whole screen.
BrowserBackend::BrowserBackend() {
  shown_.fill(Cell{' ', 0xff, 0xff});
}

void BrowserBackend::bell() {
  page_bell();
}

// The page paints only while the run waits, so a screen is drawn into the
// page once, at the wait that follows it: what the run draws and draws over
// between two waits (the start-up's notice, a word wrapped) costs the page
// nothing.
void BrowserBackend::present(Screen& screen) {
  unshown_ = &screen;
}

void BrowserBackend::show() {
  if (!unshown_) return;
  Screen& screen = *unshown_;
  unshown_ = nullptr;
  Screen::Changes changes = screen.take_changes();
  int cursor = cell_index(screen.cursor_column(), screen.cursor_row());
  if (!changes.any && cursor == cursor_index_) return;
  ScreenUpdate update = screen_update(changes, screen, shown_);
  for (const auto& move : update.row_moves) page_move_rows(move.top, move.bottom);
  page_draw(update.cells.data(), static_cast<int>(update.cells.size()), cursor);
  cursor_index_ = cursor;
}

Key BrowserBackend::next_key() {
  show();
  return key_from_page(page_next_key());
}

void BrowserBackend::sleep_ms(int ms) {
  show();
  if (page_sleep(ms) != 0) throw RunEnded{};
}

LocalTime BrowserBackend::now() {
  int fields[7];
  page_now(fields);
  LocalTime time;
  time.date = Date{fields[0], fields[1], fields[2]};
  time.millisecond = fields[6];
  // The last part is in hundredths: 987 milliseconds give 98.
  time.time = ClockTime{static_cast<uint8_t>(fields[3]), static_cast<uint8_t>(fields[4]),
                        static_cast<uint8_t>(std::min(fields[5], 59)),
                        static_cast<uint8_t>(fields[6] / 10)};
  return time;
}

}  // namespace mirdlek
