// The terminal's modes: raw input and output for the console, and the
// modes found at start put back exactly as they were when the run ends,
// also when it ends by exit(), an uncaught exception or a crash.
#pragma once

#include <termios.h>

namespace mirdlek {

class TerminalMode {
 public:
  // Remembers the modes fd has now; fd must be a terminal.
  explicit TerminalMode(int fd);
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  // No echo, no line editing, no CR/LF translation either way, no flow
  // control, 8-bit bytes; the signal keys (Ctrl-C, Ctrl-\, Ctrl-Z) still
  // raise their signals. Takes effect at once, keeping keys typed early.
  void enter_raw();
  // The modes as found, once the output written so far has been sent.
  void restore();
  // The terminal's erase key as found (termios VERASE), 127 when unset.
  int erase_byte() const;

  // The raw modes made from a set of modes.
  static termios raw_from(const termios& found);

 private:
  int fd_;
  termios found_;     // the modes at start, put back by restore()
  bool raw_ = false;  // whether raw modes are in force
};

}  // namespace mirdlek
