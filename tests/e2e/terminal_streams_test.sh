#!/usr/bin/env bash
# Standard input and output are chosen separately: keys from the terminal
# with the output to a file, and keys from a file with the output on the
# terminal. A file gets the screen as a teletype prints it: lines, each
# typed question once, and never an escape sequence.
. "$(dirname "$0")/lib.sh"

# run.sh for COMMAND (a shell line with its redirections), as e2e_start's.
write_runner_line() {
  printf '%s\n' 'trap : HUP' 'stty -g > stty.before' "$1" 'echo $? > status.tmp' \
    'stty -g > stty.after' 'mv status.tmp status' "$(e2e_runner_wait)" >run.sh
}
program="faketime -f '$E2E_FAKETIME' $(printf %q "$MIRDLEK")"

e2e_setup terminal_stream_output
e2e_kb 1 "Hello there." NOMATCH 1 "Tell me more."
write_runner_line "$program > transcript.txt"
e2e_open_pane 80 25 "bash run.sh"
until grep -q "Question?" transcript.txt 2>/dev/null; do
  ((SECONDS < 20)) || e2e_fail "no prompt in the transcript"
  sleep 0.1
done
e2e_type "hello"
e2e_keys Enter
until grep -q "Tell me more" transcript.txt; do
  ((SECONDS < 30)) || e2e_fail "no reply in the transcript"
  sleep 0.1
done
e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_lacks "hello"
! grep -q $'\033' transcript.txt || e2e_fail "an escape sequence in the transcript"
grep -qF $'\nEXPERT> Hello there.\n' transcript.txt || e2e_fail "the greeting is not in the transcript"
grep -qxF "Question? hello" transcript.txt || e2e_fail "the typed question is not a line of the transcript"
! grep -qF "hhe" transcript.txt || e2e_fail "the editor's redraws are in the transcript"
! grep -q $'\r' transcript.txt || e2e_fail "a carriage return in the transcript"
grep -qF "Korvath On-Line Ansobel Beta Test Version 0.1"$'\n' transcript.txt ||
  e2e_fail "the banner is not in the transcript"
grep -qF "Question> hello " mirdlek.log || e2e_fail "the typed question is not in the log"
e2e_cleanup

e2e_setup terminal_stream_input
e2e_kb 1 "Hello there." NOMATCH 1 "Tell me more."
printf 'hello\r\nbye\n' >questions.txt
write_runner_line "$program < questions.txt"
e2e_open_pane 80 25 "bash run.sh"
e2e_wait_exit 30
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_contains "Question? hello"
e2e_expect_screen_contains "EXPERT> Tell me more."
e2e_expect_screen_contains "Question? bye"
e2e_cleanup

# The end of the input ends a last line that has no line feed, as Enter would.
e2e_setup terminal_stream_last_line
e2e_kb 1 "Hello there." NOMATCH 1 "Tell me more." "" "THANK YOU" 1 "You are welcome."
write_runner_line "printf 'hello\\nthank you' | $program"
e2e_open_pane 80 25 "bash run.sh"
e2e_wait_exit 30
e2e_expect_status 0
e2e_expect_screen_contains "EXPERT> You are welcome."
grep -qF "Question> thank you " mirdlek.log || e2e_fail "the last line is not in the log"
grep -qF "EXPERT> You are welcome." mirdlek.log || e2e_fail "the last line's reply is not in the log"
e2e_pass
