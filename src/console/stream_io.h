// Plain streams: standard input or output when it is not a terminal, so
// that `mirdlek < questions.txt > transcript.txt` works. Keys are the
// input's bytes; the output carries the console's bytes without any
// terminal control sequence.
#pragma once

#include <string>
#include <vector>

#include "console/backend.h"

namespace mirdlek {

// Appends one console code as a plain stream carries it: carriage return,
// line feed, backspace and bell as they are, every other code as its code
// page 437 glyph in UTF-8. A zero code shows nothing on the console and is
// left out.
void append_stream_code(std::string& out, unsigned char code);

// Turns input bytes into keys: a line feed is Enter (13), and a carriage
// return followed by a line feed counts once.
class StreamKeys {
 public:
  void feed(unsigned char byte, std::vector<Key>& out);

 private:
  bool after_carriage_return_ = false;
};

}  // namespace mirdlek
