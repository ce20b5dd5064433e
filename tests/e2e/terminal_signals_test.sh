#!/usr/bin/env bash
# Ctrl-C while a question is awaited, SIGTERM in the middle of a reply,
# Ctrl-\ (SIGQUIT) inside the waits of *DELAY* and a closed terminal (SIGHUP)
# in the middle of a reply all end the run with
# status 0, the terminal's settings restored where it remains, and the log
# holding whole entries only.
. "$(dirname "$0")/lib.sh"

greeting="Hello there. This greeting is long so that a signal can arrive while it is typed out, \
one letter after another, with a short wait after each letter and now and then a pause \
between two words, which takes a good while even on a clock that runs twenty times faster."

write_kb() { e2e_kb 1 "$greeting"; }

# The log holds the greeting entry whole, and nothing is cut off at its end.
expect_whole_log() {
  [[ -s mirdlek.log ]] || e2e_fail "no log"
  grep -qF "EXPERT> $greeting"$'\r' mirdlek.log || e2e_fail "the greeting entry is not whole in the log"
  [[ $(tail -c 2 mirdlek.log | od -An -c | tr -d ' ') == '\r\n' ]] || e2e_fail "the log ends mid-line"
}

e2e_setup terminal_sigint
write_kb
e2e_start_direct
e2e_wait_for "Question?" 30
e2e_keys C-c
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_contains "twenty times faster."
expect_whole_log
e2e_cleanup

e2e_setup terminal_sigterm
write_kb
e2e_start_direct
e2e_wait_for "Hello there. This" 20
kill -TERM "$(e2e_pid)"
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_lacks "Question?"
expect_whole_log
e2e_cleanup

# Forty one-second waits: two seconds on the faster clock, long enough for
# the key to land inside one of them.
e2e_setup terminal_sigquit
e2e_kb 1 "Wait for it.$(printf ' *DELAY*%.0s' {1..40}) Done."
e2e_start_direct
e2e_wait_for "Wait for it." 20
e2e_keys 'C-\'
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_lacks "Done."
grep -qF "EXPERT> $(sed -n 2p mirdlek.dat)"$'\r' mirdlek.log || e2e_fail "the delayed greeting is not whole in the log"
e2e_cleanup

e2e_setup terminal_sighup
write_kb
e2e_start_direct
e2e_wait_for "Hello there. This" 20
pid=$(e2e_pid)
e2e_kill_pane
e2e_wait_gone "$pid" 20
e2e_wait_exit 20
e2e_expect_status 0
expect_whole_log
e2e_pass
