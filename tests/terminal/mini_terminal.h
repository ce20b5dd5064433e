// A small terminal for the tests: it understands exactly the sequences the
// renderer may send (with xterm's pending-wrap and, optionally, bce) and
// records anything else as an error, so a test can both check what the
// terminal would show and catch a stray control byte.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"

namespace mirdlek::testing_support {

// feed() hands the bytes to step(), which acts on simple controls itself and passes the rest to
// glyph() or to control_sequence() and perform(). Cursor, colours and scroll region last from one
// feed() to the next, but a half-read sequence does not: it is recorded as cut, so each sequence
// must arrive whole in one call. Columns and rows count from 1.
class MiniTerminal {
 public:
  // Lies outside the colours 0 to 15 that colour() can set, yet fits the uint8_t that a cell
  // stores.
  static constexpr int kDefault = 254;

  MiniTerminal(int columns, int rows, bool bce) : columns_(columns), rows_(rows), bce_(bce) {
    cells_.assign(static_cast<size_t>(columns * rows), Cell{' ', kDefault, kDefault});
    bottom_ = rows;
  }

  void feed(std::string_view bytes) {
    // Each path through step() returns a position beyond i, which is what ends this loop.
    for (size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }

  const Cell& at(int column, int row) const { return cells_[index(column, row)]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  int bells() const { return bells_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  // With 80 columns, column 1 of row 2 is cell 80. Nothing checks the range, so callers must stay
  // on the screen.
  size_t index(int column, int row) const {
    return static_cast<size_t>((row - 1) * columns_ + column - 1);
  }

  size_t step(std::string_view bytes, size_t i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    switch (byte) {
      case '\r':
        column_ = 1;
        wrap_pending_ = false;
        return i + 1;
      // The column stays as it is; only a carriage return goes back to column 1.
      case '\n':
        wrap_pending_ = false;
        line_feed();
        return i + 1;
      case '\b':
        if (column_ > 1) --column_;
        wrap_pending_ = false;
        return i + 1;
      case '\a':
        ++bells_;
        return i + 1;
      case 0x1b:
        return control_sequence(bytes, i);
    }
    if (byte < 0x20 || byte == 0x7f) {
      errors_.push_back("control byte " + std::to_string(byte));
      return i + 1;
    }
    return glyph(bytes, i);
  }

  size_t glyph(std::string_view bytes, size_t i) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    if (i + length > bytes.size()) {
      errors_.push_back("cut UTF-8 sequence");
      return bytes.size();
    }
    // The mask keeps the payload bits of the lead byte. For c3 a9 it is 0xff >> 3 = 0x1f, leaving
    // 3, and (3 << 6) | 0x29 gives 0xe9.
    char32_t code = length == 1 ? lead : lead & (0xff >> (length + 1));
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (bytes[i + k] & 0x3f);
    int ch = code == ' ' ? ' ' : cp437_from_unicode(code);
    if (ch < 0) errors_.push_back("not a code page 437 glyph");
    // A glyph in the last column leaves the cursor there, and the wrap happens only when another
    // glyph follows. Without this delay, filling the bottom right cell would scroll the screen at
    // once.
    if (wrap_pending_) {
      column_ = 1;
      line_feed();
      wrap_pending_ = false;
    }
    cells_[index(column_, row_)] =
        Cell{static_cast<unsigned char>(ch), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    if (column_ == columns_)
      wrap_pending_ = true;
    else
      ++column_;
    return i + length;
  }

  size_t control_sequence(std::string_view bytes, size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      errors_.push_back("ESC not followed by [");
      return i + 1;
    }
    std::vector<int> params;
    // -1 marks a parameter left out: "ESC [ ; 5 H" yields -1 and 5, which perform() reads as row
    // 1, column 5.
    int value = -1;
    size_t k = i + 2;
    for (; k < bytes.size(); ++k) {
      char c = bytes[k];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        params.push_back(value);
        value = -1;
      } else {
        break;
      }
    }
    if (k >= bytes.size()) {
      errors_.push_back("cut control sequence");
      return bytes.size();
    }
    // The last parameter has no semicolon after it, so it is added here. A bare "ESC [ m" thus
    // gives a single -1, which resets the colours.
    params.push_back(value);
    perform(bytes[k], params);
    return k + 1;
  }

  // Zero counts as left out, so a movement by 0 moves by 1.
  static int param(const std::vector<int>& params, size_t n, int fallback) {
    return n < params.size() && params[n] > 0 ? params[n] : fallback;
  }

  void perform(char final, const std::vector<int>& params) {
    wrap_pending_ = false;
    switch (final) {
      case 'm':
        for (int p : params) colour(p < 0 ? 0 : p);
        return;
      case 'H':
        row_ = std::min(param(params, 0, 1), rows_);
        column_ = std::min(param(params, 1, 1), columns_);
        return;
      case 'A':
        row_ = std::max(row_ - param(params, 0, 1), 1);
        return;
      case 'C':
        column_ = std::min(column_ + param(params, 0, 1), columns_);
        return;
      case 'D':
        column_ = std::max(column_ - param(params, 0, 1), 1);
        return;
      case 'J':
        if (param(params, 0, 0) != 2) errors_.push_back("erase other than 2J");
        for (int row = 1; row <= rows_; ++row) erase(1, columns_, row);
        return;
      case 'K':
        erase(column_, columns_, row_);
        return;
      // Setting the region also sends the cursor home; without parameters the region is the whole
      // screen again.
      case 'r':
        top_ = param(params, 0, 1);
        bottom_ = param(params, 1, rows_);
        row_ = column_ = 1;
        return;
    }
    errors_.push_back(std::string("unknown sequence final ") + final);
  }

  void colour(int p) {
    // The two orders swap red and blue: 31 becomes 4, and 94 becomes 1 + 8 = 9.
    static constexpr int kPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI -> palette
    if (p == 0) {
      fg_ = bg_ = kDefault;
    } else if (p >= 30 && p <= 37) {
      fg_ = kPalette[p - 30];
    } else if (p >= 90 && p <= 97) {
      fg_ = kPalette[p - 90] + 8;
    } else if (p >= 40 && p <= 47) {
      bg_ = kPalette[p - 40];
    } else if (p >= 100 && p <= 107) {
      bg_ = kPalette[p - 100] + 8;
    } else {
      errors_.push_back("unknown colour " + std::to_string(p));
    }
  }

  // With bce, erased cells take the current background; without it they take the default one.
  int erase_background() const { return bce_ ? bg_ : kDefault; }

  void erase(int from, int to, int row) {
    for (int column = from; column <= to; ++column)
      cells_[index(column, row)] =
          Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(erase_background())};
  }

  // Only the region's bottom row scrolls. Below the region the cursor moves down until the last
  // row and then stays.
  void line_feed() {
    if (row_ != bottom_) {
      if (row_ < rows_) ++row_;
      return;
    }
    // Copying from the top down reads each row before it is overwritten; the other way round, the
    // bottom row would fill the whole region.
    for (int row = top_; row < bottom_; ++row)
      for (int column = 1; column <= columns_; ++column)
        cells_[index(column, row)] = cells_[index(column, row + 1)];
    erase(1, columns_, bottom_);
  }

  int columns_, rows_;
  bool bce_;
  std::vector<Cell> cells_;
  int column_ = 1, row_ = 1;
  bool wrap_pending_ = false;
  int fg_ = kDefault, bg_ = kDefault;
  int top_ = 1, bottom_;
  int bells_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace mirdlek::testing_support
