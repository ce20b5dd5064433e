// The terminal's modes: raw input and output for the console, and the
// modes found at start put back exactly as they were when the run ends,
// also when it ends by exit(), an uncaught exception or a crash.
#pragma once

#include <signal.h>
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
  // Output keeps the processing it was found with ("\n" as the terminal
  // ends a line), for a terminal written as a teletype.
  void keep_output_processing() { keep_output_processing_ = true; }
  enum class When {
    AfterOutput,  // once the output written so far has been sent
    Now,          // at once: the terminal may never take that output
  };
  enum class TypeAhead { Keep, Discard };
  // The modes as found. Waiting for the output ends when a signal ends the
  // run, and the modes change at once. Discard: keys typed but not yet read
  // are thrown away. Done from the background too, where the process is
  // not stopped for it.
  void restore(When when = When::AfterOutput, TypeAhead type_ahead = TypeAhead::Keep);
  // The shell has taken the terminal back and set modes of its own: ours
  // are no longer in force, and none are put back.
  void abandon();
  // The terminal's erase key as found (termios VERASE), 127 when unset.
  int erase_byte() const;
  // Whether the terminal throws away the keys not yet read when a signal
  // key (Ctrl-C, Ctrl-\, Ctrl-Z) is typed: unless NOFLSH is set.
  bool flushes_on_signal_keys() const { return (found_.c_lflag & NOFLSH) == 0; }

  // The raw modes made from a set of modes.
  static termios raw_from(const termios& found, bool keep_output_processing = false);

 private:
  int fd_;
  termios found_;     // the modes at start, put back by restore()
  bool raw_ = false;  // whether raw modes are in force
  bool keep_output_processing_ = false;
};

// While it lives, a process in the background may set the terminal's
// modes and write to it instead of being stopped (SIGTTOU is blocked): a
// stop that the shell may never see, under a wrapper such as `sh -c`,
// would leave the program stopped for good.
class BackgroundTerminalUse {
 public:
  BackgroundTerminalUse();
  ~BackgroundTerminalUse();
  BackgroundTerminalUse(const BackgroundTerminalUse&) = delete;
  BackgroundTerminalUse& operator=(const BackgroundTerminalUse&) = delete;

 private:
  sigset_t previous_;
};

// Whether this process is in the foreground process group of the terminal
// on fd (or fd is no controlling terminal of it): only then is the
// terminal the program's to set up and draw on. A job in the background
// leaves the terminal to the shell.
bool in_foreground(int fd);

}  // namespace mirdlek
