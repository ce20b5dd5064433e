#!/usr/bin/env bash
# mirdlek-kb keys shows the keys as the program reads them, and hands the
# terminal back as it found it on every way out: Ctrl-D, Ctrl-C, Ctrl-\ and
# SIGTERM; Ctrl-Z and fg work as they do for the program.
. "$(dirname "$0")/lib.sh"

# Starts the viewer directly (no wrapper between it and the signals) and
# waits for its first line.
start_viewer() {
  e2e_setup "terminal_key_viewer_$1"
  rm -f pid
  e2e_write_runner bash -c 'echo $$ > pid; exec "$@"' _ "$MIRDLEK_KB" keys
  e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
  e2e_wait_file pid 10
  e2e_wait_for 'Ctrl-D ends' 10
  e2e_type a
  e2e_wait_for "-> 97 'a'"
}

expect_handed_back() {
  e2e_wait_exit 10
  e2e_expect_status 0
  e2e_expect_stty_restored
}

start_viewer ctrl_d
e2e_keys Left
e2e_wait_for '(Left)'
e2e_keys C-j
e2e_wait_for '10 (Ctrl-J)'
e2e_keys C-d
expect_handed_back
e2e_cleanup

for key in C-c 'C-\'; do
  start_viewer "key_${key//[^a-z]/}"
  e2e_keys "$key"
  expect_handed_back
  e2e_cleanup
done

start_viewer sigterm
kill -TERM "$(e2e_pid)"
expect_handed_back
e2e_cleanup

# Ctrl-Z hands the terminal back to the shell, fg brings the viewer back.
e2e_setup terminal_key_viewer_suspend
e2e_start_shell
rm -f pid
e2e_type "stty -g > stty.before; $(printf '%q ' bash -c 'echo $$ > pid; exec "$@"' _ "$MIRDLEK_KB" keys)"
e2e_keys Enter
e2e_wait_file pid 10
e2e_wait_for 'Ctrl-D ends' 10
e2e_keys C-z
e2e_wait_for 'Stopped' 10
e2e_type 'echo shell-is-back'
e2e_keys Enter
e2e_wait_for 'shell-is-back' 10
e2e_type 'fg'
e2e_keys Enter
e2e_wait_for 'Ctrl-D ends' 10
e2e_type b
e2e_wait_for "-> 98 'b'"
e2e_keys C-d
# The viewer throws away type-ahead as it ends: the shell's line waits for it.
e2e_wait_gone "$(e2e_pid)" 10
e2e_shell_record_exit
e2e_wait_exit 10
e2e_expect_status 0
e2e_expect_stty_restored
e2e_pass
