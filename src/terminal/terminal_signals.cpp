#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace mirdlek {
namespace {

// Lock-free atomics, so that taking a flag and clearing it is one step a
// handler cannot fall between.
std::atomic<bool> g_end{false};
std::atomic<bool> g_suspend{false};
std::atomic<bool> g_continued{false};
std::atomic<bool> g_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The order of the last SIGTSTP and SIGCONT: each takes the next number.
std::atomic<unsigned> g_job_signals{0};
std::atomic<unsigned> g_last_suspend{0};
std::atomic<unsigned> g_last_continue{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
int g_pipe[2] = {-1, -1};

void on_signal(int signal) {
  int saved_errno = errno;
  switch (signal) {
    case SIGTSTP:
      g_suspend = true;
      g_last_suspend = ++g_job_signals;
      break;
    case SIGCONT:
      g_continued = true;
      g_last_continue = ++g_job_signals;
      break;
    case SIGWINCH:
      g_resized = true;
      break;
    default:
      g_end = true;
  }
  char byte = 1;
  ssize_t ignored = write(g_pipe[1], &byte, 1);  // a full pipe already wakes the reader
  (void)ignored;
  errno = saved_errno;
}

// A signal that ends the run interrupts whatever call it meets (a write to
// a terminal that has stopped reading, a drain of its output), which then
// fails with EINTR instead of going on: the run ends promptly. The others
// let calls go on.
void handle(int signal) {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  bool ends_the_run = signal != SIGTSTP && signal != SIGCONT && signal != SIGWINCH;
  action.sa_flags = ends_the_run ? 0 : SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  if (g_pipe[0] < 0) {
    if (pipe(g_pipe) != 0) return;
    for (int fd : g_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) handle(signal);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int signal_pipe_fd() {
  return g_pipe[0];
}

void clear_signal_wakeups() {
  char drain[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool end_requested() {
  return g_end;
}

bool signals_waiting() {
  return g_end || g_suspend || g_continued || g_resized;
}

SignalEvents take_signal_events() {
  clear_signal_wakeups();
  SignalEvents events;
  events.end = g_end.exchange(false);
  events.suspend = g_suspend.exchange(false);
  events.continued = g_continued.exchange(false);
  events.resized = g_resized.exchange(false);
  return events;
}

void stop_process() {
  if (g_last_continue > g_last_suspend) return;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  handle(SIGTSTP);
}

}  // namespace mirdlek
