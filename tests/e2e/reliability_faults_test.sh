#!/usr/bin/env bash
# Faults from outside while the program runs in a real terminal: memory
# running out while the knowledge base loads, the output pipe closed in the
# middle of a reply, and a log on a full disk. Each run ends with status 0
# and the terminal settings as they were, and the log holds whole entries
# up to the first that does not fit.
# So does a run started with its standard streams closed.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

crlf=$'\r\n'
stars=**********************************
header="$stars${crlf}DATE: 07/03/2024${crlf}TIME: 09:05${crlf}Mirdlek$crlf$stars$crlf$crlf"

# Some 8 MB of responses: 800 topics of ten lines of 990 characters.
write_big_kb() {
  local line
  line=$(printf 'text %.0s' {1..198})
  {
    printf '1\nHi.\n'
    for ((topic = 0; topic < 800; topic++)); do
      printf '\nK%d\n10\n' "$topic"
      for _ in 1 2 3 4 5 6 7 8 9 10; do printf '%s\n' "$line"; done
    done
  } >mirdlek.dat
}

# The address-space limit (KiB) halfway between the least at which the
# program starts at all and the least at which it loads this knowledge base,
# measured over plain streams: there, memory runs out while loading.
loading_limit() {
  local limit started=0 loaded=0 shown
  for ((limit = 2000; limit <= 200000; limit += 1000)); do
    rm -f mirdlek.log
    shown=$( (ulimit -v "$limit" && TZ=UTC faketime -f "$E2E_FAKETIME" "$MIRDLEK" </dev/null 2>/dev/null) | tr -d '\r')
    if ((started == 0)) && [[ $shown == *"ERROR: Out of memory!"* ]]; then started=$limit; fi
    if [[ $shown == *"EXPERT> Hi."* ]]; then
      loaded=$limit
      break
    fi
  done
  rm -f mirdlek.log
  ((started > 0 && loaded > started)) || e2e_fail "no limit runs out of memory while loading ($started, $loaded)"
  echo $(((started + loaded) / 2))
}

e2e_setup reliability_out_of_memory
write_big_kb
limit=$(loading_limit)
e2e_write_runner bash -c 'ulimit -v "$1" && shift && exec "$@"' _ "$limit" faketime -f "$E2E_FAKETIME" "$MIRDLEK"
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
e2e_wait_exit 30
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_contains "ERROR: Out of memory!"
printf %s "$header" >expected.log
e2e_expect_file_equals mirdlek.log expected.log
e2e_cleanup

# The program's output goes through a pipe that its reader closes after 150
# bytes, in the middle of the greeting; the keys still come from the terminal.
e2e_setup reliability_closed_output
greeting="This greeting is long enough that the reader of the output has gone away \
well before it has been typed out to the end, one letter after another."
e2e_kb 1 "$greeting"
e2e_write_runner bash -c '"$@" | head -c 150 >/dev/null; exit "${PIPESTATUS[0]}"' _ \
  faketime -f "$E2E_FAKETIME" "$MIRDLEK"
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
e2e_wait_exit 30
e2e_expect_status 0
e2e_expect_stty_restored
printf %s "${header}EXPERT> $greeting$crlf$crlf" >expected.log
e2e_expect_file_equals mirdlek.log expected.log
e2e_cleanup

# Started with standard input closed, the run ends at once after the
# greeting as at the end of its input; with standard output and error
# closed, it converses as usual and logs every entry.
e2e_setup reliability_closed_streams
e2e_kb 1 "Hi."
status=0
TZ=UTC timeout 20 faketime -f "$E2E_FAKETIME" "$MIRDLEK" <&- >transcript.txt || status=$?
((status == 0)) || e2e_fail "with standard input closed the run ended with status $status"
grep -aq "EXPERT> Hi." transcript.txt || e2e_fail "with standard input closed the run did not greet"
printf %s "${header}EXPERT> Hi.$crlf$crlf" >expected.log
e2e_expect_file_equals mirdlek.log expected.log
rm mirdlek.log
printf 'bye\n' | TZ=UTC timeout 20 faketime -f "$E2E_FAKETIME" "$MIRDLEK" >&- 2>&- || status=$?
((status == 0)) || e2e_fail "with standard output closed the run ended with status $status"
printf %s "${header}EXPERT> Hi.$crlf${crlf}EXPERT> Thankyou for using the Korvath Ansobel.$crlf$crlf$crlf$crlf" >expected.log
e2e_expect_file_equals mirdlek.log expected.log
e2e_cleanup

# A log on a full disk: the file may grow to 1024 bytes and no further (a
# write past that fails as on a full disk, and would raise SIGXFSZ, whose
# default action kills the run). The run says so once, on the screen, and
# goes on unlogged.
start_with_full_disk() {
  local vars=()
  mapfile -t vars < <(e2e_faketime_env)
  e2e_write_runner bash -c 'ulimit -f 1 && exec env "$@"' _ "${vars[@]}" "$MIRDLEK"
  e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
}
count_on_screen() { e2e_screen | grep -cF -- "$1"; }

# Not even the header fits: the warning stands under the banner.
e2e_setup reliability_full_disk
e2e_kb 1 "Ask away." NOMATCH 1 "I cannot say."
head -c 1024 /dev/zero | tr '\0' x >mirdlek.log
cp mirdlek.log expected.log
start_with_full_disk
conv_wait_prompt
[[ $(conv_row 5) == "Warning: unable to write mirdlek.log; this conversation is not logged." ]] ||
  e2e_fail "no warning under the banner"
conv_answer "anything" "I cannot say."
conv_last_question "something else"
e2e_expect_stty_restored
e2e_expect_file_equals mirdlek.log expected.log
e2e_cleanup

# The disk fills in the middle of the conversation: the header and the
# greeting fit, the first question's entry does not.
e2e_setup reliability_disk_fills
e2e_kb 1 "Ask away." NOMATCH 2 "I cannot say." "Nor can I."
logged="${header}EXPERT> Ask away.$crlf$crlf"
# An earlier run's lines, ending with a line end as a whole log does.
{
  head -c $((1024 - ${#logged} - 5 - ${#crlf})) /dev/zero | tr '\0' x
  printf %s "$crlf"
} >mirdlek.log
{
  cat mirdlek.log
  printf %s "${logged}Quest"
} >expected.log
start_with_full_disk
conv_wait_prompt
e2e_expect_screen_lacks "Warning"
conv_answer "anything" "I cannot say."
e2e_expect_screen_contains "Warning: unable to write mirdlek.log; the conversation is no longer logged."
conv_answer "more" "Nor can I."
(($(count_on_screen "Warning") == 1)) || e2e_fail "the warning was shown more than once"
conv_last_question "something else"
e2e_expect_stty_restored
e2e_expect_file_equals mirdlek.log expected.log
e2e_pass
