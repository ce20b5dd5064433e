#!/usr/bin/env bash
# A terminal that cannot move its cursor (TERM=dumb) gets the screen as a
# teletype prints it, as a plain stream does: lines, each typed question
# once, and never a colour or cursor sequence.
. "$(dirname "$0")/lib.sh"

e2e_setup terminal_dumb
e2e_kb 1 "Hello there." NOMATCH 1 "Tell me more."
vars=()
mapfile -t vars < <(e2e_faketime_env)
# The program starts once every byte it sends to the terminal is recorded.
e2e_write_runner bash -c 'until [[ -e go ]]; do sleep 0.05; done; exec env "$@"' _ \
  TERM=dumb "${vars[@]}" "$MIRDLEK"
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
e2e_tmux pipe-pane -t main -o "cat >> $(printf %q "$E2E_DIR/terminal.bytes")"
touch go
e2e_wait_for "Question?" 20
e2e_type "hello"
e2e_wait_for "Question? hello"
e2e_keys Enter
e2e_wait_for "EXPERT> Tell me more." 20
e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_contains "Korvath On-Line Ansobel Beta Test Version 0.1"
e2e_expect_screen_contains "EXPERT> Hello there."
e2e_expect_screen_contains "Question? hello"
! grep -q $'\033' terminal.bytes || e2e_fail "an escape sequence went to the dumb terminal: $(cat -v terminal.bytes)"
! grep -qF "hhe" terminal.bytes || e2e_fail "the editor's redraws went to the dumb terminal"
grep -qF "Question? hello"$'\r' terminal.bytes || e2e_fail "the typed question is not a line of its own"
e2e_pass
