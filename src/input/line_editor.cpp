#include "input/line_editor.h"

#include <algorithm>
#include <string_view>

#include "console/keys.h"

namespace mirdlek {

namespace {

// The column a Backspace redraw falls back to when it left the cursor at the
// start of a row: the editor steps back to the row above as if it were 77
// columns wide, not to its last column.
constexpr int kBackspaceWrapColumn = 77;

// The longest text the caller's line buffer can hold.
constexpr int kBufferLimit = kLineCapacity - 1;

class LineEditor {
 public:
  LineEditor(Console& console, std::string& text, int limit)
      : console_(console),
        buffer_(std::string_view(text.c_str()).substr(0, kBufferLimit)),
        limit_(std::min(limit, kBufferLimit)),
        length_(static_cast<int>(buffer_.size())),
        start_x_(console.cursor_x()),
        start_y_(console.cursor_y()) {}

  int run(std::string& text) {
    console_.console_print(buffer_);
    go_to_start();
    for (;;) {
      int key = console_.read_key();
      int ending = key == kKeyExtended ? on_extended_key(console_.read_key()) : on_key(key);
      if (ending != 0) {
        text = buffer_.substr(0, length_);
        return ending;
      }
    }
  }

 private:
  // Each handler returns the code that ends the line, or 0 to go on.
  int on_key(int key) {
    if (key == kKeyEnter || key == kKeyEscape) return index_ > 0 ? key : 0;
    if (key == kKeyBackspace) {
      if (index_ > 0) backspace();
      return 0;
    }
    if (key < 32) return 0;
    if (index_ >= limit_) return kKeyEnter;  // the line is full: the key is lost
    type(static_cast<char>(key));
    return 0;
  }

  int on_extended_key(int scan_code) {
    switch (scan_code) {
      case kScanHome:
        index_ = 0;
        break;
      case kScanEnd:
        index_ = length_;
        break;
      case kScanLeft:
        if (index_ > 0) --index_;
        break;
      case kScanRight:
        if (index_ < length_) ++index_;
        break;
      case kScanDelete:
        if (index_ < length_) delete_under_cursor();
        break;
    }
    go_to_index();
    return 0;
  }

  // Overwrite mode: the character replaces the one under the cursor. Typed
  // at the very end of the buffer it becomes the buffer's new last
  // character, so the line stays terminated right after it.
  void type(char c) {
    if (index_ < static_cast<int>(buffer_.size()))
      buffer_[index_] = c;
    else
      buffer_.push_back(c);
    if (index_ == length_) ++length_;
    ++index_;
    redraw("");
    go_to_index();
  }

  void backspace() {
    buffer_.erase(index_ - 1, 1);
    --length_;
    --index_;
    redraw(" ");
    step_back_from_redraw();
  }

  // The rest of the buffer closes up and a blank fills the cell it frees,
  // so the buffer keeps its size and the blank stays after the line.
  void delete_under_cursor() {
    buffer_.erase(index_, 1);
    buffer_.push_back(' ');
    --length_;
    if (index_ == length_ && index_ > 0) --index_;
    redraw(" ");
  }

  void redraw(std::string_view trailer) {
    go_to_start();
    console_.console_print(buffer_);
    console_.console_print(trailer);
  }

  // The cursor goes to the cell after the printed text, whatever the index.
  void step_back_from_redraw() {
    if (console_.cursor_x() > 1)
      console_.goto_xy(console_.cursor_x() - 1, console_.cursor_y());
    else
      console_.goto_xy(kBackspaceWrapColumn, console_.cursor_y() - 1);
  }

  void go_to_start() { console_.goto_xy(start_x_, start_y_); }
  // A cell beyond the window's last column is ignored by goto_xy.
  void go_to_index() { console_.goto_xy(start_x_ + index_, start_y_); }

  Console& console_;
  std::string buffer_;  // the text up to its terminator, Delete's blanks included
  int limit_;
  int length_;  // the line: the first length_ characters of the buffer
  int index_ = 0;
  int start_x_;
  int start_y_;
};

}  // namespace

int edit_line(Console& console, std::string& text, int limit) {
  return LineEditor(console, text, limit).run(text);
}

}  // namespace mirdlek
