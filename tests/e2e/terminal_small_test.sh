#!/usr/bin/env bash
# On a terminal of 24 rows the view follows the cursor: the prompt on the
# model's last row is always on the terminal's last row.
. "$(dirname "$0")/lib.sh"

e2e_setup terminal_small
{
  printf '1\nHello there.\nNOMATCH\n20\n'
  for n in $(seq 1 20); do echo "No-match reply $n."; done
} >mirdlek.dat
e2e_start 80 24
for n in $(seq 1 9); do
  until [[ $(e2e_screen | sed 's/ *$//' | grep -v '^$' | tail -n 1) == "Question?" ]]; do
    ((SECONDS < 60)) || e2e_fail "the prompt is not shown"
    sleep 0.1
  done
  e2e_type "question $n"
  e2e_wait_for "Question? question $n"
  e2e_keys Enter
  e2e_wait_for "No-match reply $n." 20
done
until [[ $(e2e_screen | sed -n 24p | sed 's/ *$//') == "Question?" ]]; do
  ((SECONDS < 90)) || e2e_fail "the last prompt is not on the last row"
  sleep 0.1
done
e2e_expect_screen_contains "EXPERT> No-match reply 9."
e2e_expect_screen_lacks "Korvath"
[[ $(e2e_tmux display -p -t main '#{cursor_y} #{cursor_x}') == "23 10" ]] ||
  e2e_fail "the cursor is not after the prompt"
e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_pass
