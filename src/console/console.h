// The console services the conversation is written against: screen and
// cursor, keyboard, waits, clock and random numbers. The screen model
// answers every cursor query; the backend only shows it, reads keys,
// sleeps and tells the time.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/clock.h"
#include "console/random15.h"
#include "console/screen.h"

namespace mirdlek {

// One console operation, as a test trace records it.
struct ConsoleOp {
  enum class Kind { Putc, Stdout, Bell, WaitMs, WaitSeconds, Key, Random };
  Kind kind;
  int value;
  bool operator==(const ConsoleOp&) const = default;
};

// The services over one backend. Every drawing call changes the screen
// model only; the backend is shown the model before each wait and key read.
class Console {
 public:
  explicit Console(ConsoleBackend& backend) : backend_(backend) {}

  // Window and colours, as the screen model keeps them.
  void set_window(int left, int top, int right, int bottom) {
    screen_.set_window(left, top, right, bottom);
  }
  void clear_window() { screen_.clear_window(); }
  void set_text_colour(int c) { screen_.set_text_colour(c); }
  void set_background_colour(int c) { screen_.set_background_colour(c); }
  // One code drawn through the console's control-character rules; the bell
  // goes to the backend.
  void console_putc(int c);
  // Each character handled as by console_putc. Callers format first; no
  // knowledge-base text is ever used as a format.
  void console_print(std::string_view text);
  // Cursor position within the window, 1-based.
  int cursor_x() const { return screen_.cursor_x(); }
  int cursor_y() const { return screen_.cursor_y(); }
  void goto_xy(int x, int y) { screen_.goto_xy(x, y); }
  // One key code 1-255; an extended key gives 0 and then its scan code on
  // the next call. Throws RunEnded when the keyboard has gone.
  int read_key();
  // Text written as the standard output stream writes it (see Screen).
  void stdout_print(std::string_view text);
  // Shows the screen, then sleeps n milliseconds; nothing for n <= 0.
  void wait_ms(int n);
  // Shows the screen, then waits for n changes of the clock's seconds and
  // on to the hundredths it started at (at most 90).
  void wait_seconds(int n);
  // The next draw, 0-32767: the program's generator or a test's source.
  int random15();
  // Clock readings; each call is a fresh reading.
  ClockTime get_time() { return backend_.now().time; }
  LocalTime get_local_time() { return backend_.now(); }

  // Shows everything drawn so far.
  void flush() { backend_.present(screen_); }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  ConsoleBackend& backend() { return backend_; }

  // Tests replace the generator to force a typo or a pause at a chosen step.
  void set_random_source(std::function<int()> source) { random_source_ = std::move(source); }
  // Tests record every operation here.
  void set_trace(std::vector<ConsoleOp>* trace) { trace_ = trace; }

 private:
  void record(ConsoleOp::Kind kind, int value) {
    if (trace_) trace_->push_back({kind, value});
  }
  LocalTime next_second_change(LocalTime since);

  ConsoleBackend& backend_;
  Screen screen_;                            // what the console shows
  Random15 generator_;                       // the program's own draws
  std::function<int()> random_source_;       // a test's draws, when set
  std::vector<ConsoleOp>* trace_ = nullptr;  // a test's record, when set
  int pending_scan_code_ = -1;               // the second half of an extended key
};

}  // namespace mirdlek
