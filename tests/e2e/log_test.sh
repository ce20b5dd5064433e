#!/usr/bin/env bash
# The conversation log in real runs: a run appends its header and entries
# after what earlier runs left, without touching it; a run that is killed
# keeps every entry of what it has shown; a log that cannot be opened is
# reported under the banner and the conversation goes on without it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

e2e_setup log_append
cp "$FIXTURES/farewell.dat" mirdlek.dat
printf 'an earlier run\r\n\r\n' >mirdlek.log
cp mirdlek.log expected.log
for run in 1 2; do
  rm -f status
  e2e_start
  conv_ask bye
  e2e_wait_exit 20
  e2e_expect_status 0
  cat "$FIXTURES/farewell_word.log" >>expected.log
  e2e_expect_file_equals mirdlek.log expected.log
  e2e_cleanup
done

e2e_setup log_killed
cp "$FIXTURES/farewell.dat" mirdlek.dat
e2e_start_direct
conv_ask "hello there"
conv_wait_prompt
kill -KILL "$(e2e_pid)"
e2e_wait_gone "$(e2e_pid)"
e2e_expect_file_equals mirdlek.log "$FIXTURES/killed.log"
e2e_cleanup

e2e_setup log_unopenable
cp "$FIXTURES/farewell.dat" mirdlek.dat
mkdir mirdlek.log
e2e_start
conv_wait_prompt
[[ $(conv_row 5) == "Warning: unable to open mirdlek.log; this conversation is not logged." ]] ||
  e2e_fail "row 5: $(conv_row 5)"
conv_ask "hello there"
conv_wait_prompt
e2e_expect_screen_contains "EXPERT> Not a farewell: one."
conv_ask quit
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_screen_contains "EXPERT> Thankyou for using the Korvath Ansobel."
[[ -d mirdlek.log && -z $(ls -A mirdlek.log) ]] || e2e_fail "something was written into mirdlek.log/"
e2e_pass
