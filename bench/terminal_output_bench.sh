#!/usr/bin/env bash
# Bytes the program writes to a real terminal per typed character (the
# questions the user types and the replies the program types out, as the
# log holds them), over a conversation on the example knowledge base long
# enough to scroll many times. Start-up and scrolling are included.
# Usage: MIRDLEK=build/mirdlek SOURCE_DIR=. bench/terminal_output_bench.sh
set -u
. "${SOURCE_DIR:?}/tests/e2e/lib.sh"
questions=("hello" "who are you" "what can you do" "my printer is jammed" "what time is it"
  "tell me a joke" "how are you" "the weather is bad" "my disk is full" "the screen is dark"
  "what did you say" "thank you" "sorry" "my keyboard is broken" "i hate computers"
  "the network is down" "my files are gone" "the clock is wrong" "one program crashed" "orange")

e2e_setup terminal_output_bench
cp "$SOURCE_DIR/examples/mirdlek.dat" .
e2e_write_runner script -q -e -O terminal.raw -c "faketime -f '$E2E_FAKETIME' $(printf %q "$MIRDLEK")"
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
for q in "${questions[@]}"; do
  until [[ $(e2e_screen | sed 's/ *$//' | grep -v '^$' | tail -n 1) == "Question?" ]]; do
    ((SECONDS < 240)) || e2e_fail "the conversation stalled"
    sleep 0.05
  done
  e2e_type "$q"
  e2e_keys Enter
done
e2e_wait_for "Question?" 60
e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 120
# script's own header and trailer lines are not the program's output.
terminal_bytes=$(sed '1d;$d' terminal.raw | wc -c)
# The log's entries after its header, line ends left out.
typed=$(awk '/^[*][*][*][*]/ { stars++; next } stars >= 2' mirdlek.log | tr -d '\r\n' | wc -c)
echo "terminal bytes: $terminal_bytes"
echo "typed characters: $typed"
awk -v t="$terminal_bytes" -v s="$typed" 'BEGIN { printf "bytes per typed character: %.3f\n", t / s }'
