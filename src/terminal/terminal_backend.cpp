#include "terminal/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/run_end.h"
#include "terminal/terminal_signals.h"

namespace mirdlek {
namespace {

int64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// One read of what fd holds now: the count, 0 at the end of the input (or
// of a terminal that has gone), -1 when there was nothing to read after all.
int read_some(int fd, unsigned char* bytes, int size) {
  ssize_t n = read(fd, bytes, static_cast<size_t>(size));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
  return n < 0 ? 0 : static_cast<int>(n);
}

bool same_terminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

TerminalBackend::TerminalBackend(int input_fd, int output_fd, const TerminalCaps& caps)
    : input_fd_(input_fd), output_fd_(output_fd), output_(output_fd) {
  install_signal_handlers();
  bool input_tty = isatty(input_fd_);
  bool output_tty = isatty(output_fd_);
  if (input_tty) {
    input_mode_ = std::make_unique<TerminalMode>(input_fd_);
    decoder_ = std::make_unique<KeyDecoder>(input_mode_->erase_byte(), caps.keys);
  }
  // A terminal that cannot move its cursor is written as a plain stream is,
  // with its own line ends.
  if (output_tty) {
    output_terminal_ = input_mode_.get();
    if (!input_tty || !same_terminal(input_fd_, output_fd_)) {
      output_mode_ = std::make_unique<TerminalMode>(output_fd_);
      output_terminal_ = output_mode_.get();
    }
    if (caps.moves_cursor) {
      auto [columns, rows] = terminal_size();
      renderer_.emplace(columns, rows, caps.back_colour_erase, caps.keypad_on, caps.keypad_off);
    } else {
      output_terminal_->keep_output_processing();
    }
  }
  // A program started in the background waits for the terminal.
  handed_back_ = input_tty || output_tty;
  take_back();
}

// Without finish() the screen model may be gone already: a plain stream
// keeps what the last present() printed.
TerminalBackend::~TerminalBackend() {
  if (!finished_) {
    if (input_mode_) input_mode_->restore();
    if (output_mode_) output_mode_->restore();
  }
}

// A teletype transcript carries no bell.
void TerminalBackend::bell() {
  if (renderer_) renderer_->bell();
}

// A shell's `fg` sends no SIGCONT to a job that runs in the background, so
// a terminal handed back is looked at again whenever there is something to
// show.
void TerminalBackend::present(Screen& screen) {
  screen_ = &screen;
  if (handed_back_) take_back();
  show(screen);
}

// A terminal handed back to the shell is not written to; taking it back
// brings it up to date.
void TerminalBackend::show(Screen& screen) {
  if (handed_back_ && output_terminal_) return;
  if (renderer_) {
    std::string bytes = renderer_->render(screen);
    write_out(bytes, true);
  } else {
    std::string bytes;
    stream_printer_.update(screen, bytes);
    write_out(bytes, true);
  }
}

Key TerminalBackend::next_key() {
  for (;;) {
    if (!keys_.empty()) {
      Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (input_ended_) return Key{Key::Kind::End, 0};
    // Keys typed ahead come before anything the terminal holds now.
    if (!type_ahead_.empty() || input_closed_) {
      read_input();
      continue;
    }
    bool pending = decoder_ && decoder_->pending();
    int timeout = pending ? KeyDecoder::kEscapeTimeoutMs : -1;
    // The keys of a terminal handed back are the shell's; the program looks
    // now and then whether the terminal is its own again.
    bool waiting_for_terminal = input_mode_ && handed_back_;
    if (waiting_for_terminal) timeout = kForegroundCheckMs;
    Ready ready = wait(waiting_for_terminal ? -1 : input_fd_, timeout);
    if (ready == Ready::Signal) {
      handle_signals();
    } else if (ready == Ready::Timeout && waiting_for_terminal) {
      take_back();
    } else if (ready == Ready::Timeout) {
      std::vector<Key> keys;
      decoder_->flush_pending(keys);
      if (observer_) observer_({}, keys);
      keys_.insert(keys_.end(), keys.begin(), keys.end());
    } else {
      read_input();
    }
  }
}

// Decodes the next bytes of the input; the keys queue in the order typed.
void TerminalBackend::read_input() {
  unsigned char bytes[kKeyReadBytes];
  int n = next_bytes(bytes, kKeyReadBytes);
  if (n < 0) return;
  std::vector<Key> keys;
  if (n <= 0) {
    input_ended_ = true;
    if (decoder_)
      decoder_->flush_pending(keys);
    else
      stream_keys_.end(keys);
  }
  for (int i = 0; i < n; ++i) {
    if (decoder_)
      decoder_->feed(bytes[i], keys);
    else
      stream_keys_.feed(bytes[i], keys);
  }
  if (observer_ && decoder_ && n > 0) observer_({bytes, bytes + n}, keys);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

// The bytes typed ahead, oldest first, then those the input holds now: the
// count, 0 at the end of the input, -1 when there is nothing to read yet.
int TerminalBackend::next_bytes(unsigned char* bytes, int size) {
  if (!type_ahead_.empty())
    return static_cast<int>(type_ahead_.take(bytes, static_cast<size_t>(size)));
  if (input_closed_) return 0;
  return read_some(input_fd_, bytes, size);
}

void TerminalBackend::sleep_ms(int ms) {
  int64_t deadline = monotonic_ns() + int64_t{ms} * 1000000;
  for (;;) {
    int64_t remaining = deadline - monotonic_ns();
    if (remaining <= 0) return;
    wait_reading_ahead(static_cast<int>((remaining + 999999) / 1000000));
  }
}

void TerminalBackend::take_signals() {
  wait_reading_ahead(0);
}

// A wait while no key is asked for: signals are acted on, and what the
// terminal holds is read into the queue of keys typed ahead.
void TerminalBackend::wait_reading_ahead(int timeout_ms) {
  Ready ready = wait(reads_ahead() ? input_fd_ : -1, timeout_ms);
  if (ready == Ready::Signal) handle_signals();
  if (ready == Ready::Input) read_ahead();
}

// Only the program's own terminal is read: the keys of a terminal handed
// back are the shell's, and reading them from the background would stop
// the program.
bool TerminalBackend::reads_ahead() const {
  return decoder_ && !handed_back_ && !input_closed_ && !input_ended_;
}

// One read takes what the terminal holds, and the terminal then takes more
// from the keyboard, so a signal key behind a paste reaches the terminal,
// which raises its signal. What does not fit the queue is lost, and the
// bell says so once.
void TerminalBackend::read_ahead() {
  unsigned char bytes[kReadAheadBytes];
  int n = read_some(input_fd_, bytes, kReadAheadBytes);
  if (n == 0) input_closed_ = true;
  if (n > 0 && type_ahead_.add(bytes, static_cast<size_t>(n))) bell();
}

// A signal that a write has already woken on is waiting all the same.
TerminalBackend::Ready TerminalBackend::wait(int fd, int timeout_ms) {
  if (signals_waiting()) return Ready::Signal;
  pollfd fds[2] = {{signal_pipe_fd(), POLLIN, 0}, {fd, POLLIN, 0}};
  int count = fd >= 0 ? 2 : 1;
  int n = poll(fds, count, timeout_ms);
  if (n < 0) return errno == EINTR ? Ready::Signal : Ready::Timeout;
  if (n == 0) return Ready::Timeout;
  if (fds[0].revents) return Ready::Signal;
  return Ready::Input;  // readable, or hung up: the read tells which
}

void TerminalBackend::handle_signals() {
  SignalEvents events = take_signal_events();
  ending_ = ending_ || events.end;
  if (events.end) throw RunEnded{};
  // The terminal throws away the keys before a Ctrl-Z (unless it is set
  // not to); those already read ahead go the same way.
  if (events.suspend && input_mode_ && input_mode_->flushes_on_signal_keys()) type_ahead_.clear();
  if (events.suspend) suspend();
  if (events.suspend || events.continued) {
    take_back();
  } else if (events.resized && renderer_ && !handed_back_) {
    auto [columns, rows] = terminal_size();
    renderer_->resize(columns, rows);
    if (screen_) show(*screen_);
  }
}

// Hands the terminal back, then stops until the shell continues the
// program (unless it has done so already).
void TerminalBackend::suspend() {
  hand_back();
  stop_process();
  // The SIGCONT that ended the stop is answered by take_back(); a signal
  // that ends the run while stopped still ends it.
  ending_ = take_signal_events().end;
  if (ending_) throw RunEnded{};
}

// In the foreground the terminal goes back as a finished run leaves it. In
// the background the shell has taken it already and set modes of its own
// (a wrapper such as `sh -c` stops at once, and the shell then takes the
// terminal before the program has handed it over): the modes are left to
// the shell, and only the colours and the keypad are put back, where the
// cursor stands.
void TerminalBackend::hand_back() {
  if (handed_back_ || (!input_mode_ && !output_terminal_)) return;
  handed_back_ = true;
  if (!in_foreground(terminal_fd())) {
    if (renderer_) {
      BackgroundTerminalUse allowed;
      write_out(renderer_->release(), false);
    }
    if (input_mode_) input_mode_->abandon();
    if (output_mode_) output_mode_->abandon();
    return;
  }
  if (renderer_ && screen_) write_out(renderer_->finish(*screen_), false);
  if (input_mode_) input_mode_->restore();
  if (output_mode_) output_mode_->restore();
}

// After a stop (or a SIGCONT from elsewhere) the shell may have changed the
// modes and the screen. The terminal is taken back only in the foreground:
// raw again, and the whole screen drawn as it was. A program continued in
// the background leaves the terminal alone until the SIGCONT that comes
// with its return to the foreground.
void TerminalBackend::take_back() {
  if (!in_foreground(terminal_fd())) {
    hand_back();
    return;
  }
  handed_back_ = false;
  if (input_mode_) input_mode_->enter_raw();
  if (output_mode_) output_mode_->enter_raw();
  if (!renderer_) return;
  auto [columns, rows] = terminal_size();
  renderer_->resize(columns, rows);
  if (screen_) show(*screen_);
}

int TerminalBackend::terminal_fd() const {
  return input_mode_ ? input_fd_ : output_fd_;
}

LocalTime TerminalBackend::now() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  tm local;
  localtime_r(&t.tv_sec, &local);
  LocalTime time;
  time.date = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  time.millisecond = static_cast<int>(t.tv_nsec / 1000000);
  time.time = ClockTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                        static_cast<uint8_t>(std::min(local.tm_sec, 59)),
                        static_cast<uint8_t>(time.millisecond / 10)};
  return time;
}

// A terminal handed back to the shell stays as the shell has it. Keys typed
// but not read were meant for the program and die with the run, instead of
// going to the shell. A run ended by a signal does not wait for output the
// terminal may never take.
void TerminalBackend::finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  if (handed_back_) return;
  if (renderer_) {
    write_out(renderer_->finish(screen), false);
  } else {
    std::string bytes;
    stream_printer_.finish(screen, bytes);
    write_out(bytes, false);
  }
  auto when = ending_ ? TerminalMode::When::Now : TerminalMode::When::AfterOutput;
  if (input_mode_) input_mode_->restore(when, TerminalMode::TypeAhead::Discard);
  if (output_mode_) output_mode_->restore(when, TerminalMode::TypeAhead::Keep);
}

// A terminal that has gone (EIO, EPIPE) ends the run instead of being
// written to again; so does a signal that ends the run while the terminal
// takes no output. Once the run is ending, only what the terminal takes at
// once is written.
void TerminalBackend::write_out(const std::string& bytes, bool throw_when_gone) {
  if (!output_gone_) {
    auto result = ending_ ? output_.write_now(bytes) : output_.write(bytes);
    if (result == TerminalOutput::Result::Gone) output_gone_ = true;
    if (result == TerminalOutput::Result::Cut) ending_ = true;
  }
  if ((output_gone_ || ending_) && throw_when_gone) throw RunEnded{};
}

std::pair<int, int> TerminalBackend::terminal_size() const {
  winsize size = {};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    return {size.ws_col, size.ws_row};
  return {kScreenColumns, kScreenRows};
}

}  // namespace mirdlek
