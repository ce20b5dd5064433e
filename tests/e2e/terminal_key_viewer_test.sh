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

start_viewer ctrl_d
e2e_keys Left
e2e_wait_for '(Left)'
e2e_keys C-j
e2e_wait_for '10 (Ctrl-J)'
e2e_keys C-d
e2e_expect_clean_exit
e2e_cleanup

for key in C-c 'C-\'; do
  start_viewer "key_${key//[^a-z]/}"
  e2e_keys "$key"
  e2e_expect_clean_exit
  e2e_cleanup
done

start_viewer sigterm
kill -TERM "$(e2e_pid)"
e2e_expect_clean_exit
e2e_cleanup

# Ctrl-Z hands the terminal back to the shell, fg brings the viewer back.
e2e_setup terminal_key_viewer_suspend
e2e_start_shell
e2e_shell_run "$(printf '%q ' bash -c 'echo $$ > pid; exec "$@"' _ "$MIRDLEK_KB" keys)"
e2e_wait_for 'Ctrl-D ends' 10
e2e_suspend_and_resume
e2e_wait_for 'Ctrl-D ends' 10
e2e_type b
e2e_wait_for "-> 98 'b'"
e2e_keys C-d
e2e_shell_expect_clean_exit
e2e_pass
