#include "terminal/stream_io.h"

#include <algorithm>
#include <string_view>

#include "console/cp437.h"

namespace mirdlek {

namespace {

// The 1-based column of the last cell that is not a blank, 0 for none.
int last_non_blank(std::string_view cells) {
  size_t last = cells.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

}  // namespace

void append_stream_code(std::string& out, unsigned char code) {
  switch (code) {
    case 0:
      return;
    case 7:
    case 8:
    case 10:
    case 13:
      out += static_cast<char>(code);
      return;
    default:
      out += cp437_glyph(code);
  }
}

void StreamPrinter::update(Screen& screen, std::string& out) {
  Screen::Changes changes = screen.take_changes();
  if (changes.cleared) {
    auto first_after =
        changes.scrolls.begin() + static_cast<std::ptrdiff_t>(changes.scrolls_before_clear);
    follow_scrolls({changes.scrolls.begin(), first_after}, out);
    follow_clear(*changes.cleared, out);
    follow_scrolls({first_after, changes.scrolls.end()}, out);
  } else {
    follow_scrolls(changes.scrolls, out);
  }
  for (; row_ < screen.cursor_row(); ++row_) {
    print_row(screen, out);
    end_line(out);
  }
  print_row(screen, out);
}

void StreamPrinter::finish(Screen& screen, std::string& out) {
  update(screen, out);
  if (!printed_.empty()) end_line(out);
}

// The row the stream is on moves up with the text it holds. Once it has
// gone off the top, the row below it, now the top one, comes next.
void StreamPrinter::follow_scrolls(const std::vector<Rect>& scrolls, std::string& out) {
  for (const Rect& window : scrolls) {
    if (row_ < window.top || row_ > window.bottom) continue;
    if (row_ > window.top)
      --row_;
    else
      end_line(out);
  }
}

// Paper cannot be cleared: a clear of the window that holds the stream's row
// ends the line printed on it, and the stream goes on at the window's top.
void StreamPrinter::follow_clear(const Rect& window, std::string& out) {
  if (row_ < window.top || row_ > window.bottom) return;
  if (!printed_.empty()) end_line(out);
  row_ = window.top;
}

void StreamPrinter::end_line(std::string& out) {
  out += '\n';
  printed_.clear();
}

// Prints the stream's row up to its last non-blank cell, from the first
// cell that differs from what is on paper; letters on paper past that cell
// that the row no longer holds are covered with blanks.
void StreamPrinter::print_row(const Screen& screen, std::string& out) {
  std::string cells = screen.row_text(row_);
  size_t end = static_cast<size_t>(std::max(last_non_blank(cells), last_non_blank(printed_)));
  size_t first = 0;
  while (first < end && first < printed_.size() && printed_[first] == cells[first]) ++first;
  if (first == end) return;
  size_t steps_back = printed_.size() - first;
  // A carriage return costs one byte and the reprinting of the cells before
  // the first difference; backspaces cost one byte each.
  if (first + 1 < steps_back) {
    out += '\r';
    first = 0;
  } else {
    out.append(steps_back, '\b');
  }
  for (size_t column = first; column < end; ++column)
    out += cp437_glyph(static_cast<unsigned char>(cells[column]));
  printed_.assign(cells, 0, end);
}

void StreamKeys::feed(unsigned char byte, std::vector<Key>& out) {
  bool line_feed_after_return = byte == '\n' && after_carriage_return_;
  after_carriage_return_ = byte == '\r';
  if (line_feed_after_return) return;
  // A zero byte would read as the first half of an extended key.
  if (byte == 0) return;
  bool line_end = byte == '\n' || byte == '\r';
  line_open_ = !line_end;
  out.push_back(Key{Key::Kind::Byte, line_end ? 13 : byte});
}

void StreamKeys::end(std::vector<Key>& out) {
  if (line_open_) out.push_back(Key{Key::Kind::Byte, 13});
  line_open_ = false;
}

}  // namespace mirdlek
