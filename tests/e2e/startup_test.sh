#!/usr/bin/env bash
# Start-up in a real terminal. Without a readable knowledge base the reading
# message and the error stay on the screen after the end, the status is 0 and
# no log is left behind. Running out of memory while loading stops with the
# message. With a knowledge base, the banner stands on a freshly cleared
# screen, whatever arguments the program was given.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

for kind in missing directory; do
  e2e_setup "startup_$kind"
  [[ $kind == directory ]] && mkdir mirdlek.dat
  e2e_start
  e2e_wait_exit 20
  e2e_expect_status 0
  [[ $(conv_row 1) == "Reading data. Please wait...." ]] || e2e_fail "row 1: $(conv_row 1)"
  [[ $(conv_row 3) == "Error: Unable to open mirdlek.dat" ]] || e2e_fail "row 3: $(conv_row 3)"
  [[ ! -e mirdlek.log ]] || e2e_fail "a log was created without a knowledge base"
  e2e_expect_stty_restored
  e2e_cleanup
done

# Memory that runs out while loading: the run's header alone in the log, the
# message on the screen, status 0. The limit is set just above what the
# program needs with an empty knowledge base, which a large one then exceeds.
e2e_setup startup_out_of_memory
: >mirdlek.dat
e2e_start_direct
conv_wait_prompt
needed_kb=$(awk '/^VmPeak:/ { print $2 }' "/proc/$(e2e_pid)/status")
kill -TERM "$(e2e_pid)"
e2e_wait_gone "$(e2e_pid)"
e2e_cleanup
e2e_setup startup_out_of_memory
awk 'BEGIN {
  text = sprintf("%990s", ""); gsub(/ /, "x", text)
  print 0
  for (t = 0; t < 800; t++) { print ""; print "K" t; print 10; for (i = 0; i < 10; i++) print text }
}' >mirdlek.dat
mapfile -t faketime_vars < <(e2e_faketime_env)
e2e_write_runner bash -c 'ulimit -v "$1"; shift; exec env "$@"' _ $((needed_kb + 2048)) \
  "${faketime_vars[@]}" "$MIRDLEK"
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
e2e_wait_exit 30
e2e_expect_status 0
[[ $(conv_row 1) == "Reading data. Please wait...." ]] || e2e_fail "row 1: $(conv_row 1)"
[[ $(conv_row 3) == "ERROR: Out of memory!" ]] || e2e_fail "row 3: $(conv_row 3)"
e2e_expect_file_equals mirdlek.log "$FIXTURES/header_only.log"
e2e_expect_stty_restored
e2e_cleanup

e2e_setup startup_banner
cp "$FIXTURES/farewell.dat" mirdlek.dat
# Arguments are ignored: the same start as without them.
e2e_write_runner faketime -f "$E2E_FAKETIME" "$MIRDLEK" --help -x mirdlek.dat
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
conv_wait_prompt
expected_top=(
  "Korvath On-Line Ansobel Beta Test Version 0.1"
  ""
  "Please type in questions in English"
  ""
  ""
  "EXPERT> Say goodbye when you like."
  ""
  "Question?"
)
for i in "${!expected_top[@]}"; do
  row=$(conv_row $((i + 1)))
  [[ $row == "${expected_top[i]}" ]] || e2e_fail "row $((i + 1)): '$row', expected '${expected_top[i]}'"
done
e2e_expect_screen_lacks "Reading data"
conv_ask bye
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_screen_contains "EXPERT> Thankyou for using the Korvath Ansobel."
e2e_expect_file_equals mirdlek.log "$FIXTURES/farewell_word.log"
e2e_expect_stty_restored
e2e_pass
