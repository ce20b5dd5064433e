// The signals the console reacts to. Handlers only set flags and write a
// byte to a self-pipe; the waits poll that pipe, so a signal interrupts a
// sleep or a key read and the work happens in the main loop.
#pragma once

namespace mirdlek {

struct SignalEvents {
  bool end = false;        // SIGINT, SIGTERM, SIGHUP, SIGQUIT: the run ends
  bool suspend = false;    // SIGTSTP: hand the terminal back and stop
  bool continued = false;  // SIGCONT: the terminal may have been changed
  bool resized = false;    // SIGWINCH
};

// Installs the handlers and ignores SIGPIPE and SIGXFSZ: a closed output,
// and a log grown past the file size limit, are seen as failed writes
// instead of a run killed with the terminal left as it had set it. Safe to
// call more than once.
void install_signal_handlers();
// Readable while a signal is waiting to be taken.
int signal_pipe_fd();
// The signals that arrived since the last call; empties the pipe.
SignalEvents take_signal_events();
// Empties the pipe and leaves the signals to take_signal_events(): for a
// wait that reacts only to a signal that ends the run.
void clear_signal_wakeups();
// Whether a signal that ends the run has come and not been taken yet.
bool end_requested();
// Whether any signal waits to be taken, even with the pipe emptied.
bool signals_waiting();
// Stops the process as the default action of SIGTSTP would, and returns
// once it has been continued; returns at once when a SIGCONT has come since
// the last SIGTSTP, as the shell has brought the job back already and
// nobody would continue it again.
void stop_process();

}  // namespace mirdlek
