#!/usr/bin/env bash
# A large paste while a reply is typed out: the signal keys behind it still
# act at once (a terminal's own input queue holds a few kilobytes, and a key
# behind a full queue is not seen until the program reads what is before
# it), and keys typed ahead still reach the line editor in the order typed.
. "$(dirname "$0")/lib.sh"

# Sixty one-second waits (as many as a reply of 500 characters holds):
# three seconds on the faster clock, so the reply is still being typed when
# the paste and the signal key arrive.
greeting="Paste away. $(printf '*DELAY*%.0s' {1..60}) Done."

# The log holds the header and the greeting entry whole.
expect_whole_log() {
  [[ -s mirdlek.log ]] || e2e_fail "no log"
  grep -qF "EXPERT> $greeting"$'\r' mirdlek.log || e2e_fail "the greeting entry is not whole in the log"
  [[ $(tail -c 4 mirdlek.log | od -An -c | tr -d ' \n') == '\r\n\r\n' ]] || e2e_fail "the log ends mid-entry"
}

# Pastes BYTES letters and blanks into the terminal, as a terminal pastes:
# all at once, through the terminal's input.
paste_bytes() {
  head -c "$1" /dev/zero | tr '\0' 'x' | fold -w 9 | tr '\n' ' ' >paste.txt
  e2e_tmux load-buffer -b paste paste.txt \; paste-buffer -d -b paste -t main
}

now() { date +%s.%N; }
seconds_since() { echo "$(now) - $1" | bc; }

# The bells the terminal has been sent since the pane's output was copied
# to pane.out.
bells_rung() { LC_ALL=C tr -cd '\a' <pane.out | wc -c; }

# Sends KEY one second after a paste of BYTES, and checks that the run ends
# within a second of it, having rung the bell BELLS times.
expect_key_ends_run_after_paste() {
  local key=$1 bytes=$2 bells=$3 sent took
  e2e_kb 1 "$greeting"
  e2e_start_direct
  e2e_wait_for "Paste away." 20
  e2e_tmux pipe-pane -t main -o 'cat >pane.out'
  paste_bytes "$bytes"
  sleep 1
  sent=$(now)
  e2e_keys "$key"
  e2e_wait_exit 20
  took=$(seconds_since "$sent")
  echo "$key after a paste of $bytes bytes: the run ended ${took}s later"
  (($(echo "$took < 1" | bc))) || e2e_fail "the run took ${took}s to end after $key"
  e2e_expect_status 0
  e2e_expect_stty_restored
  e2e_expect_screen_lacks "Done."
  expect_whole_log
  sleep 0.2
  (($(bells_rung) == bells)) || e2e_fail "the bell rang $(bells_rung) times, expected $bells"
}

e2e_setup terminal_paste_ctrl_c
expect_key_ends_run_after_paste C-c 100000 0
e2e_cleanup

e2e_setup terminal_paste_ctrl_backslash
expect_key_ends_run_after_paste 'C-\' 100000 0
e2e_cleanup

# Beyond what the program keeps of keys typed ahead (a mebibyte), the rest
# of a paste is dropped with one bell, and the signal key still acts.
e2e_setup terminal_paste_overflow
expect_key_ends_run_after_paste C-c 1200000 1
e2e_cleanup

# Ctrl-Z behind a paste stops the program at once. The terminal throws away
# the keys typed before it, and so does the program with those it had read
# ahead: after fg no pasted line reaches the editor.
e2e_setup terminal_paste_ctrl_z
e2e_kb 1 "$greeting"
e2e_start_shell
e2e_shell_run
e2e_wait_for "Paste away." 20
paste_bytes 100000
sleep 1
sent=$(now)
e2e_keys C-z
e2e_wait_for "Stopped" 10
took=$(seconds_since "$sent")
echo "C-z after a paste of 100000 bytes: the program stopped ${took}s later"
(($(echo "$took < 1" | bc))) || e2e_fail "the program took ${took}s to stop after C-z"
e2e_type "fg"
e2e_keys Enter
e2e_wait_for "Done." 20
e2e_wait_for "Question?" 20
e2e_type "bye"
e2e_keys Enter
e2e_shell_expect_clean_exit
if grep -aq '^Question>' mirdlek.log; then e2e_fail "a pasted line was asked after fg"; fi
e2e_cleanup

# Keys typed while the greeting is typed out, an arrow key and a paste of a
# hundred questions (6 kB, more than a terminal's input queue holds) among
# them, are read afterwards in the order typed, none lost.
e2e_setup terminal_paste_type_ahead
# Each pasted question has a topic of its own with a short answer.
topics=()
for ((q = 1; q <= 100; q++)); do topics+=("" "$(printf 'Q%03d' "$q")" 1 .); done
e2e_kb 1 "Go on.$(printf ' *DELAY*%.0s' {1..20}) Done." NOMATCH 2 . . "${topics[@]}"
for ((q = 1; q <= 100; q++)); do printf 'q%03d%s\n' "$q" "$(printf 'x%.0s' {1..56})"; done >questions.txt
e2e_start
e2e_wait_for "Go on." 20
e2e_type "abd"
e2e_keys Left
e2e_type "c"
e2e_keys Enter
e2e_tmux load-buffer -b questions questions.txt \; paste-buffer -d -b questions -t main
e2e_type "bye"
e2e_keys Enter
e2e_expect_clean_exit 120
tr -d '\r' <mirdlek.log | grep -a '^Question> ' | sed 's/^Question> //; s/ $//' >asked.txt
{ echo abc; cat questions.txt; } >expected.txt
e2e_expect_file_equals asked.txt expected.txt
e2e_pass
