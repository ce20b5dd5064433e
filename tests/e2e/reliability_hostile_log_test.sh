#!/usr/bin/env bash
# The program runs in folders that others may write to, and someone may have
# planted something under the log's name: a link to the user's shell
# start-up file, a link to a file not yet there, a link to a terminal or a
# device, a FIFO whose reader never reads. None of them is written to: the
# run says the conversation is not logged and goes on.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

reader_pid=
for plant in start-up-file missing-file terminal device fifo; do
  e2e_setup "reliability_hostile_log_$plant"
  e2e_kb 1 "Ask away." NOMATCH 1 "I cannot say."
  printf 'echo the shell start-up file\n' >victim.rc
  cp victim.rc victim.before
  case $plant in
    start-up-file) ln -s victim.rc mirdlek.log ;;
    missing-file) ln -s created.rc mirdlek.log ;;
    terminal) ln -s /dev/tty mirdlek.log ;;
    device) ln -s /dev/full mirdlek.log ;;
    fifo)
      mkfifo mirdlek.log
      # Holds the FIFO open for reading and never reads it; a background
      # job, which the test ends however it ends.
      sleep 600 <>mirdlek.log &
      reader_pid=$!
      ;;
  esac
  e2e_start
  conv_wait_prompt
  [[ $(conv_row 5) == "Warning: unable to open mirdlek.log; this conversation is not logged." ]] ||
    e2e_fail "$plant: no warning under the banner"
  conv_answer "anything" "I cannot say."
  conv_last_question "something else"
  e2e_expect_stty_restored
  e2e_expect_file_equals victim.rc victim.before
  [[ ! -e created.rc ]] || e2e_fail "$plant: the link's target was created"
  if [[ -n $reader_pid ]]; then
    kill "$reader_pid"
    wait "$reader_pid" 2>/dev/null
    reader_pid=
  fi
  e2e_cleanup
done

# A log of the user's own is still shared by two runs, and a new one is
# private.
e2e_setup reliability_own_log
e2e_kb 1 "Ask away."
for run in 1 2; do
  rm -f status
  e2e_start
  conv_wait_prompt
  e2e_expect_screen_lacks "Warning"
  conv_last_question "bye now"
  e2e_cleanup
done
[[ $(stat -c %a mirdlek.log) == 600 ]] || e2e_fail "a new log is mode $(stat -c %a mirdlek.log)"
(($(grep -c '^Mirdlek' mirdlek.log) == 2)) || e2e_fail "the two runs do not share one log"
e2e_pass
