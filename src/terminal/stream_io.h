// Plain streams: standard input or output when it is not a terminal, so
// that `mirdlek < questions.txt > transcript.txt` and `mirdlek | less` work.
// Keys are the input's bytes.
//
// The output is printed as a teletype would print the screen, so that a
// transcript reads like the screen did. A teletype can print, return its
// head to column 1, step back and feed the paper, and nothing else: the
// stream carries only code page 437 glyphs in UTF-8, carriage returns,
// backspaces and "\n", never an escape sequence and never the bell.
//
// Writing every console code as it comes would not do: the line editor
// redraws its whole line after each key and moves the cursor by positions,
// not bytes, so a question would come out as "hhehelhell...". Instead the
// printer compares the screen model with what it has printed, at every
// present() (before every wait and key read, so a reply still appears
// letter by letter in a pipe) and once more when the run ends:
//
// - It keeps the screen row the stream is on and the cells it has printed
//   on that row from column 1; the head stands after the last of them.
// - The model scrolling up moves that row up with it. A row that scrolls
//   off the top counts as left: the stream goes on with the top row.
// - Rows from the stream's row down to the cursor's row are brought up to
//   date in order, each to its last non-blank cell; each row the cursor has
//   left downward is then ended with "\n". Blanks after a row's text are
//   not printed until text follows them on that row: a line feed leaves the
//   cursor in its column, and the blanks up to it would be litter.
// - On a row, the head goes back to the first cell that differs from what
//   was printed (backspaces, or a carriage return where that is shorter)
//   and prints from there. Where the row now holds blanks over printed
//   letters (the editor's Backspace key), blanks are printed over them, so
//   the paper reads as the screen does.
// - Rows above the stream's row are never printed again: a cursor moved
//   up is left where it is, and the stream waits on its row.
// - A cleared window that holds the stream's row is a fresh start: the line
//   on paper is ended, and the stream goes on at the window's top row.
//
// So a typed question appears once, a typo of a reply appears as the typo,
// the backspaces and the retyped letters, and the banner, prompts and
// replies appear as lines with ordinary line ends.
#pragma once

#include <string>
#include <vector>

#include "console/backend.h"
#include "console/screen.h"

namespace mirdlek {

// Appends one console code as a plain stream carries it: carriage return,
// line feed, backspace and bell as they are, every other code as its code
// page 437 glyph in UTF-8. A zero code shows nothing on the console and is
// left out.
void append_stream_code(std::string& out, unsigned char code);

// The teletype view of the screen model for one plain output stream.
class StreamPrinter {
 public:
  // Appends to `out` what brings the stream up to date with the screen.
  // Takes the screen's changes: a stream is never shown beside a renderer.
  void update(Screen& screen, std::string& out);
  // Up to date, and a line the run ends on is ended, as a file's last line.
  void finish(Screen& screen, std::string& out);

 private:
  void follow_scrolls(const std::vector<Rect>& scrolls, std::string& out);
  void follow_clear(const Rect& window, std::string& out);
  void end_line(std::string& out);
  void print_row(const Screen& screen, std::string& out);

  int row_ = 1;          // the screen row the stream is on
  std::string printed_;  // the cells printed on that row, from column 1
};

// Turns input bytes into keys: a line feed is Enter (13), and a carriage
// return followed by a line feed counts once.
class StreamKeys {
 public:
  void feed(unsigned char byte, std::vector<Key>& out);
  // The input has ended: a last line without a line end is ended as Enter
  // would end it.
  void end(std::vector<Key>& out);

 private:
  bool after_carriage_return_ = false;
  bool line_open_ = false;  // keys since the last line end
};

}  // namespace mirdlek
