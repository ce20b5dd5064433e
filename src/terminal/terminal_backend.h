// The backend of a real run: standard input and output, each either a
// terminal or a plain stream. A terminal input is read raw through the key
// decoder; a terminal output shows the screen model through the renderer;
// a plain stream prints it as a teletype would (stream_io.h). Waits sleep in
// poll() on the input and a signal pipe, so signals interrupt them and
// nothing spins. While no key is asked for, a terminal's bytes are read at
// every wait into the program's own queue (type_ahead.h), so the signal
// keys behind a long paste still act at once.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/backend.h"
#include "console/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/stream_io.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_mode.h"
#include "terminal/terminal_output.h"
#include "terminal/type_ahead.h"

namespace mirdlek {

class TerminalBackend : public ConsoleBackend {
 public:
  // Reads and writes the two descriptors; a terminal among them is in raw
  // mode until finish() or destruction. caps: what the terminal can do.
  TerminalBackend(int input_fd, int output_fd, const TerminalCaps& caps);
  ~TerminalBackend() override;

  void bell() override;
  void present(Screen& screen) override;
  Key next_key() override;
  void sleep_ms(int ms) override;
  void take_signals() override;
  LocalTime now() override;
  void finish(Screen& screen) override;

  // Called with each burst of bytes read from a terminal and the keys
  // decoded from it, before they are read (with no bytes when the escape
  // timeout cuts a sequence short): for a viewer of what the keys send.
  using InputObserver =
      std::function<void(const std::vector<unsigned char>& bytes, const std::vector<Key>& keys)>;
  void observe_input(InputObserver observer) { observer_ = std::move(observer); }

  // Whether keys are read from a terminal rather than a plain stream, and
  // whether the output is drawn on a terminal rather than printed as a
  // teletype (a plain stream, or a terminal that cannot move its cursor).
  bool input_is_terminal() const { return decoder_ != nullptr; }
  bool output_is_drawn() const { return renderer_.has_value(); }

 private:
  // How often a program whose terminal is the shell's looks whether it is
  // in the foreground again.
  static constexpr int kForegroundCheckMs = 100;
  // Bytes taken from the input by one read: what the editor's keys are
  // decoded from, and what a wait reads ahead (a terminal's own input
  // queue holds about this much).
  static constexpr int kKeyReadBytes = 256;
  static constexpr int kReadAheadBytes = 4096;

  enum class Ready { Input, Signal, Timeout };
  Ready wait(int fd, int timeout_ms);
  void handle_signals();
  void suspend();
  void hand_back();
  void take_back();
  int terminal_fd() const;
  void read_input();
  int next_bytes(unsigned char* bytes, int size);
  void wait_reading_ahead(int timeout_ms);
  bool reads_ahead() const;
  void read_ahead();
  void write_out(const std::string& bytes, bool throw_when_gone);
  void show(Screen& screen);
  std::pair<int, int> terminal_size() const;

  int input_fd_, output_fd_;
  TerminalOutput output_;                      // writes to output_fd_
  std::unique_ptr<TerminalMode> input_mode_;   // when input is a terminal
  std::unique_ptr<TerminalMode> output_mode_;  // when output is another terminal
  TerminalMode* output_terminal_ = nullptr;    // the modes of the output, when a terminal
  std::unique_ptr<KeyDecoder> decoder_;        // terminal input only
  StreamKeys stream_keys_;                     // plain input only
  std::optional<Renderer> renderer_;           // terminal output only
  StreamPrinter stream_printer_;               // plain output only
  std::deque<Key> keys_;                       // decoded and not yet read
  TypeAhead type_ahead_;                       // bytes read during waits, not yet decoded
  InputObserver observer_;                     // told of every burst, when set
  bool input_ended_ = false;   // the input ended or failed; queued keys are read first
  bool input_closed_ = false;  // a read during a wait met the end; the queue is read first
  bool output_gone_ = false;   // a write failed: nothing more is written
  bool ending_ = false;        // a signal ends the run: no write waits any more
  bool finished_ = false;      // finish() has handed the terminal back
  bool handed_back_ = false;   // the terminal is the shell's until taken back
  Screen* screen_ = nullptr;   // the model last shown, redrawn after a resize or a resumption
};

}  // namespace mirdlek
