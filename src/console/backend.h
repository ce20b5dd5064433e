// What a console backend provides: a display that shows the screen model,
// a keyboard, a clock and a way to sleep. Backends: the real terminal,
// plain streams, and an in-memory one for tests.
#pragma once

#include "console/clock.h"
#include "console/screen.h"

namespace mirdlek {

// One key as a backend reads it: a byte, an extended key, or the end of input.
struct Key {
  enum class Kind { Byte, Extended, End };
  Kind kind = Kind::End;
  int code = 0;  // Byte: 1-255; Extended: its scan code (71 Home, 75 Left, ...)
};

// The console's edge: everything that touches a real terminal, a stream or
// the clock sits behind this, so the conversation runs unchanged in tests.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Every code written to the console, in order, as it is written;
  // from_stdout marks the standard output stream's codes.
  virtual void output(unsigned char c, bool from_stdout) {
    (void)c;
    (void)from_stdout;
  }
  // The bell, which the screen model cannot show.
  virtual void bell() {}
  // Brings the display up to date with the model. Called before every
  // wait and key read, so each change is seen before the program pauses.
  virtual void present(Screen& screen) = 0;
  // Waits for the next key without echo. Kind::End when input has ended.
  virtual Key next_key() = 0;
  // Sleeps, never spins; a backend may be woken early by a signal.
  virtual void sleep_ms(int ms) = 0;
  // The local wall clock.
  virtual LocalTime now() = 0;
  // Acts on the signals that have arrived meanwhile, as a wait does: an
  // ending signal throws RunEnded. For long work that neither waits nor
  // reads keys, such as loading a large knowledge base.
  virtual void take_signals() {}
  // Called once as the run ends: the last screen stays, the display restored.
  virtual void finish(Screen& screen) { present(screen); }
};

}  // namespace mirdlek
