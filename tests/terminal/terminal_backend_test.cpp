/*
 * Runs a TerminalBackend against real descriptors, pipes for the stream cases and a
 * pseudo-terminal for the others, while the test holds the far end. Keys are written there, and
 * the bytes that come back are compared with exact strings. Where a Console sits on top, its waits
 * push what was printed out to the backend, and finish then sends the closing bytes. The Pipe or
 * Pty is declared before the backend, so the descriptors outlive it.
 */
#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/run_end.h"

namespace mirdlek {
namespace {

// Everything the other end can read now, waiting briefly for the first byte.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  pollfd p = {fd, POLLIN, 0};
  // The first byte may take a second; after that, 50 ms of silence counts as the end. Draining a
  // silent descriptor therefore costs the full second and gives an empty string.
  while (poll(&p, 1, text.empty() ? 1000 : 50) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Owns both ends. Either can be closed early to play a hang-up; it is then set to -1, so the
// destructor does not close a number that may have been reused.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

// Plain streams have no terminfo entry; the test terminal is an ANSI one
// that fills erased cells with the current background.
const TerminalCaps kPlainStreams{};
const TerminalCaps kAnsiTerminal = [] {
  TerminalCaps caps;
  caps.back_colour_erase = true;
  return caps;
}();

// Uses a clock that setting the system time does not move. Readings are cut to whole milliseconds
// (2 s and 345678901 ns give 2345), and as both ends are cut alike, a wait of 60 ms or more still
// measures at least 60.
int64_t monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// The stream prints the screen model as a teletype would: no escape
// sequence, no bell; a cursor move is printed as blanks once text follows.
TEST(StreamBackendTest, OutputPrintsTheScreenWithoutEscapes) {
  Pipe input, output;
  TerminalBackend backend(input.read_end, output.write_end, kPlainStreams);
  EXPECT_FALSE(backend.input_is_terminal());
  EXPECT_FALSE(backend.output_is_drawn());
  Console console(backend);
  console.set_background_colour(kBlue);
  console.clear_window();
  console.stdout_print("Banner\n\n");
  console.console_print("Question? \x1b[2Jab\b\a\r\n");
  console.goto_xy(40, 3);
  console.wait_ms(1);
  // Byte 0x1b comes out as an arrow character, so the "[2J" after it is ordinary text and clears
  // nothing.
  EXPECT_EQ(drain(output.read_end), "Banner\n\nQuestion? \u2190[2Jab");
  console.console_print("bye");
  backend.finish(console.screen());
  // The text on row 3 ends at column 16: ten for "Question? ", four for the arrow and "[2J", two
  // for "ab". Moving to column 40 leaves columns 17 to 39 blank, hence 23 spaces.
  EXPECT_EQ(drain(output.read_end), std::string(23, ' ') + "bye\n");
}

TEST(StreamBackendTest, KeysAreTheInputBytesThenTheEnd) {
  Pipe input, output;
  std::string typed = "hi\r\nyo\n";
  ASSERT_EQ(write(input.write_end, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // With the writing end still open, the read after the last key would wait for more instead of
  // finding the end.
  input.close_write();
  TerminalBackend backend(input.read_end, output.write_end, kPlainStreams);
  Console console(backend);
  std::string keys;
  for (int i = 0; i < 6; ++i) keys += static_cast<char>(console.read_key());
  // Seven bytes give six keys: "\r\n" is one Return and the lone "\n" another, both read as "\r".
  EXPECT_EQ(keys, "hi\ryo\r");
  EXPECT_EQ(backend.next_key().kind, Key::Kind::End);
  // Reading the end does not use it up; the console meets it again and turns it into RunEnded.
  EXPECT_THROW(console.read_key(), RunEnded);
}

TEST(StreamBackendTest, AClosedOutputEndsTheRunAndFinishStaysQuiet) {
  Pipe input, output;
  TerminalBackend backend(input.read_end, output.write_end, kPlainStreams);
  Console console(backend);
  // Writing to a pipe without a reader raises SIGPIPE, whose default action kills the process, so
  // the test also needs that signal to be held off. The failure has to surface in the wait, not in
  // the print.
  output.close_read();
  console.console_print("lost");
  EXPECT_THROW(console.wait_ms(1), RunEnded);
  EXPECT_NO_THROW(backend.finish(console.screen()));
}

TEST(StreamBackendTest, SleepsLastTheirTimeThroughSignalsThatDoNotEndTheRun) {
  Pipe input, output;
  TerminalBackend backend(input.read_end, output.write_end, kPlainStreams);
  int64_t start = monotonic_ms();
  raise(SIGWINCH);
  backend.sleep_ms(60);
  EXPECT_GE(monotonic_ms() - start, 60);
}

TEST(StreamBackendTest, EndingSignalsEndTheRunInWaitsAndKeyReads) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    Pipe input, output;
    TerminalBackend backend(input.read_end, output.write_end, kPlainStreams);
    // The default action of these signals would end the test process, so the backend must exist
    // before they are raised. raise returns after a handler has run, so the signal comes before
    // the wait.
    raise(signal);
    EXPECT_THROW(backend.sleep_ms(10000), RunEnded);
    // Raised again so that the key read does not depend on whether the first throw used the signal
    // up. The input pipe is open and empty, so no key or end can finish this read.
    raise(signal);
    EXPECT_THROW(backend.next_key(), RunEnded);
  }
}

// A pseudo-terminal: the backend gets the terminal side, the test the other.
struct Pty {
  int master = -1, slave = -1;
  Pty(int columns, int rows) {
    // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process. grantpt
    // and unlockpt must both come before the slave is opened.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    close_master();
  }
  void close_master() {
    if (master >= 0) close(master);
    master = -1;
  }
  // Modes belong to the terminal, not to a descriptor's user, so reading them here shows what the
  // backend has set.
  termios modes() const {
    termios t;
    tcgetattr(slave, &t);
    return t;
  }
  // A failed ASSERT returns from this method only; the calling test goes on.
  void type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
};

// Goes field by field because termios may hold padding or further fields that a memcmp of the
// whole would take in.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalBackendTest, RawWhileRunningAndRestoredExactlyAfter) {
  Pty pty(80, 25);
  termios found = pty.modes();
  {
    // The inner scope destroys the backend before the modes are compared with those found at the
    // start.
    TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
    EXPECT_TRUE(backend.input_is_terminal());
    EXPECT_TRUE(backend.output_is_drawn());
    termios raw = pty.modes();
    EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | IEXTEN));
    // ISIG stays on, so Ctrl-C still becomes SIGINT. With the input flags below off, Return
    // arrives as "\r", and Ctrl-S and Ctrl-Q come through as keys.
    EXPECT_TRUE(raw.c_lflag & ISIG);
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON | INLCR | IGNCR));
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    Screen screen;
    backend.finish(screen);
  }
  EXPECT_TRUE(same_modes(pty.modes(), found));
}

// Counts what is still queued in the terminal itself; bytes the backend has already read ahead are
// not included.
int unread_input(const Pty& pty) {
  int waiting = 0;
  ioctl(pty.slave, FIONREAD, &waiting);
  return waiting;
}

TEST(TerminalBackendTest, KeysNotReadWhenTheRunEndsAreThrownAway) {
  Pty pty(80, 25);
  TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
  pty.type("touch leaked\r");
  // Without this wait, finish could run before the bytes reach the slave and find nothing to throw
  // away. Left in the queue, they would go to the next reader, such as a shell.
  pollfd input = {pty.slave, POLLIN, 0};
  ASSERT_EQ(poll(&input, 1, 1000), 1);
  EXPECT_GT(unread_input(pty), 0);
  Screen screen;
  backend.finish(screen);
  EXPECT_EQ(unread_input(pty), 0);
}

TEST(TerminalBackendTest, KeysTypedEarlyAreKeptInOrder) {
  Pty pty(80, 25);
  // Typed before the switch to raw mode, which must therefore not discard pending input as
  // TCSAFLUSH does.
  pty.type("ab");
  TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
  pty.type("c\r");
  std::string keys;
  for (int i = 0; i < 4; ++i) keys += static_cast<char>(backend.next_key().code);
  EXPECT_EQ(keys, "abc\r");
  Screen screen;
  backend.finish(screen);
}

TEST(TerminalBackendTest, PresentDrawsTheModelAndFinishHandsTheLineBack) {
  Pty pty(80, 25);
  TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
  Console console(backend);
  console.set_background_colour(kBlue);
  console.clear_window();
  console.wait_ms(1);
  // The colours come before the erase, because this terminal fills erased cells with the current
  // background: one clear turns the whole screen blue.
  EXPECT_EQ(drain(pty.master), "\x1b[0m\x1b[37;44m\x1b[2J\x1b[H");
  console.console_print("Hi\a");
  console.wait_ms(1);
  // Colour and cursor are already right from the last present, so the new text and the bell are
  // sent alone.
  EXPECT_EQ(drain(pty.master), "Hi\a");
  backend.finish(console.screen());
  EXPECT_EQ(drain(pty.master), "\x1b[0m\r\n");
}

TEST(TerminalBackendTest, ATerminalThatCannotMoveItsCursorIsWrittenAsATeletype) {
  Pty pty(80, 25);
  TerminalCaps dumb;
  dumb.moves_cursor = false;
  TerminalBackend backend(pty.slave, pty.slave, dumb);
  EXPECT_TRUE(backend.input_is_terminal());
  EXPECT_FALSE(backend.output_is_drawn());
  termios modes = pty.modes();
  EXPECT_FALSE(modes.c_lflag & (ECHO | ICANON));
  // OPOST stays on for plain lines, so the terminal itself turns each "\n" into the "\r\n"
  // expected below.
  EXPECT_TRUE(modes.c_oflag & OPOST);
  Console console(backend);
  console.set_background_colour(kBlue);
  console.clear_window();
  console.stdout_print("Banner\n");
  console.console_print("Question? ab\bc");
  console.wait_ms(1);
  backend.finish(console.screen());
  // The "b" is not printed: by the time the wait shows the line, the screen model holds "c" in its
  // place.
  EXPECT_EQ(drain(pty.master), "Banner\r\nQuestion? ac\r\n");
}

TEST(TerminalBackendTest, AClosedTerminalEndsInputAndOutput) {
  Pty pty(80, 25);
  TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
  Console console(backend);
  console.wait_ms(1);
  pty.close_master();
  EXPECT_EQ(backend.next_key().kind, Key::Kind::End);
  console.console_print("gone");
  EXPECT_THROW(console.wait_ms(1), RunEnded);
  EXPECT_NO_THROW(backend.finish(console.screen()));
}

// Writes `keys` to the terminal from another thread while `wait` is called
// again and again; fails when the terminal has not taken them all within
// ten seconds.
template <typename Wait>
void paste_within(const Pty& pty, const std::string& keys, Wait wait) {
  std::atomic<bool> written{false};
  std::thread typist([&] {
    // Non-blocking, so a full queue makes write fail instead of holding the thread past its
    // deadline and the join below with it.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    size_t done = 0;
    for (int64_t deadline = monotonic_ms() + 10000;
         done < keys.size() && monotonic_ms() < deadline;) {
      ssize_t n = write(pty.master, keys.data() + done, keys.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      pollfd room = {pty.master, POLLOUT, 0};
      if (n <= 0) poll(&room, 1, 10);
    }
    written = done == keys.size();
  });
  for (int64_t deadline = monotonic_ms() + 10000; !written && monotonic_ms() < deadline;) wait();
  // Joined before the assertion, which may leave the function: destroying a thread that is still
  // joinable ends the process.
  typist.join();
  ASSERT_TRUE(written) << "the waits left the paste in the terminal";
}

// A paste larger than the terminal's own input queue, written while the
// program only waits: the writer gets through only if the waits read ahead.
TEST(TerminalBackendTest, KeysTypedDuringWaitsAreReadAheadInOrder) {
  Pty pty(80, 25);
  TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
  std::string paste;
  for (int i = 0; paste.size() < 64 * 1024; ++i) paste += static_cast<char>('a' + i % 26);
  // A fatal failure inside the helper returns from the helper alone; this wrapper stops the test
  // too.
  ASSERT_NO_FATAL_FAILURE(
      paste_within(pty, paste + "\x1b[D\r", [&backend] { backend.sleep_ms(10); }));
  // One more wait collects what the typist wrote last, so the keys below come from the backend's
  // own store.
  backend.sleep_ms(10);
  EXPECT_EQ(unread_input(pty), 0);
  std::string keys;
  for (size_t i = 0; i < paste.size(); ++i) keys += static_cast<char>(backend.next_key().code);
  EXPECT_EQ(keys, paste);
  Key left = backend.next_key();
  EXPECT_EQ(left.kind, Key::Kind::Extended);
  EXPECT_EQ(left.code, 75);
  EXPECT_EQ(backend.next_key().code, 13);
  Screen screen;
  backend.finish(screen);
}

// Keys read ahead before the terminal closed are still read, then the end.
TEST(TerminalBackendTest, KeysReadAheadComeBeforeTheEndOfATerminal) {
  Pty pty(80, 25);
  TerminalBackend backend(pty.slave, pty.slave, kAnsiTerminal);
  pty.type("ok");
  // Gives the backend time to take "ok" in before the terminal goes away.
  backend.sleep_ms(50);
  pty.close_master();
  int64_t start = monotonic_ms();
  backend.sleep_ms(50);
  // A closed terminal polls as ready at once, which must not cut the sleep short.
  EXPECT_GE(monotonic_ms() - start, 50);
  EXPECT_EQ(backend.next_key().code, 'o');
  EXPECT_EQ(backend.next_key().code, 'k');
  EXPECT_EQ(backend.next_key().kind, Key::Kind::End);
  Screen screen;
  backend.finish(screen);
}

}  // namespace
}  // namespace mirdlek
