/*
 * Switches a terminal between the modes it was found with and raw modes derived from them. Each
 * TerminalMode keeps its own copy of the found modes, and a second copy goes into a process-wide
 * table for endings that run no destructor. The first construction also hooks exit, std::terminate
 * and the crash signals to that table. Entering raw sets g_raw, which arms these hooks; restore()
 * and abandon() clear it.
 */
#include "terminal/terminal_mode.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace mirdlek {
namespace {

// What the emergency paths need to put the terminal back: plain data that a
// signal handler may read.
struct Saved {
  int fd = -1;
  termios modes;
};
constexpr int kMaxSaved = 2;
Saved g_saved[kMaxSaved];
volatile sig_atomic_t g_raw = 0;

// Clearing g_raw first makes a later hook do nothing, as when the terminate handler restores and
// abort() then raises SIGABRT.
void restore_saved() {
  if (!g_raw) return;
  g_raw = 0;
  for (const Saved& saved : g_saved)
    if (saved.fd >= 0) {
      ssize_t ignored = write(saved.fd, "\x1b[0m", 4);
      (void)ignored;
      tcsetattr(saved.fd, TCSANOW, &saved.modes);
    }
}

std::terminate_handler g_previous_terminate = nullptr;
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous_crash[sizeof kCrashSignals / sizeof kCrashSignals[0]];

// The earlier action goes back before the signal is raised again. The signal stays blocked while
// this handler runs, so the raised one arrives on return and meets that earlier action.
void on_crash(int signal) {
  restore_saved();
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
    if (kCrashSignals[i] == signal) sigaction(signal, &g_previous_crash[i], nullptr);
  raise(signal);
}

void install_emergency_restore() {
  static bool installed = false;
  // A second pass would save on_crash as its own predecessor, and a crash would then never end.
  if (installed) return;
  installed = true;
  std::atexit(restore_saved);
  g_previous_terminate = std::set_terminate([] {
    restore_saved();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
  });
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    struct sigaction action = {};
    action.sa_handler = on_crash;
    sigemptyset(&action.sa_mask);
    sigaction(kCrashSignals[i], &action, &g_previous_crash[i]);
  }
}

// Slots fill from the front, so a known fd is met before a free slot and overwrites its own entry.
void remember(int fd, const termios& modes) {
  for (Saved& saved : g_saved)
    if (saved.fd == fd || saved.fd < 0) {
      saved.fd = fd;
      saved.modes = modes;
      return;
    }
}

}  // namespace

TerminalMode::TerminalMode(int fd) : fd_(fd) {
  tcgetattr(fd_, &found_);
  remember(fd_, found_);
  install_emergency_restore();
}

TerminalMode::~TerminalMode() {
  restore();
}

termios TerminalMode::raw_from(const termios& found, bool keep_output_processing) {
  termios raw = found;
  raw.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | INPCK);
  if (!keep_output_processing) raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void TerminalMode::enter_raw() {
  termios raw = raw_from(found_, keep_output_processing_);
  if (tcsetattr(fd_, TCSANOW, &raw) == 0) {
    raw_ = true;
    g_raw = 1;
  }
}

BackgroundTerminalUse::BackgroundTerminalUse() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous_);
}

BackgroundTerminalUse::~BackgroundTerminalUse() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void TerminalMode::restore(When when, TypeAhead type_ahead) {
  if (!raw_) return;
  raw_ = false;
  BackgroundTerminalUse allowed;
  bool discard = type_ahead == TypeAhead::Discard;
  // A drain interrupted by a signal fails, and the modes are then set at once. TCSAFLUSH drops
  // unread input itself; the fallback needs tcflush for that.
  bool drained =
      when == When::AfterOutput && tcsetattr(fd_, discard ? TCSAFLUSH : TCSADRAIN, &found_) == 0;
  if (!drained) {
    tcsetattr(fd_, TCSANOW, &found_);
    if (discard) tcflush(fd_, TCIFLUSH);
  }
  g_raw = 0;
}

void TerminalMode::abandon() {
  raw_ = false;
  g_raw = 0;
}

bool in_foreground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

int TerminalMode::erase_byte() const {
  cc_t erase = found_.c_cc[VERASE];
  return erase == _POSIX_VDISABLE ? 127 : erase;
}

}  // namespace mirdlek
