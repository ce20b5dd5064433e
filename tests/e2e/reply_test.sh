#!/usr/bin/env bash
# A reply typed out in a real terminal: the greeting holds a "*DELAY*" and,
# with the generator that starts alike in every run, one typo ("sess2on"),
# taken back with three backspaces. The finished screen shows the greeting
# word-wrapped, the typo covered and the token never shown; the terminal was
# sent the typo before its correction; the log holds the reply letter for
# letter, the token included.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/../reply/fixtures" && pwd)

e2e_setup reply
cp "$FIXTURES/typo_greeting.dat" mirdlek.dat
e2e_start
# Everything the program sends to the terminal, from before the greeting.
e2e_tmux pipe-pane -o -t main "cat >> $(printf %q "$E2E_DIR/terminal.out")"
conv_wait_prompt 30

expected=(
  "EXPERT> Hello there. Good morning, and welcome to the consulting room. Let"
  "me find your file. Here it is. Before we start, a few words on how this"
  "works: you type a question in plain English, one line at a time, and I"
  "answer as well as I can from what I know. Questions about printers, disks,"
  "screens, keyboards, memory, files and programs are my daily work, and the"
  "home network is a favourite of mine. When you are done, just say bye and I"
  "will close the session for you."
  ""
  "Question?"
)
for i in "${!expected[@]}"; do
  row=$(conv_row $((i + 6)))
  [[ $row == "${expected[i]}" ]] || e2e_fail "row $((i + 6)): '$row', expected '${expected[i]}'"
done
e2e_expect_screen_lacks "DELAY"
e2e_expect_screen_lacks "2on"

# The typo reached the terminal before the backspaces took it back: with the
# control sequences taken out, the output reads "sess2on" and then "ion".
shown=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b[()][0-9A-Za-z]//g' -e 's/\x1b[=>78]//g' \
  "$E2E_DIR/terminal.out" | tr -d '\b\r\n')
[[ $shown == *"close the sess2on"*"ion for you."* ]] ||
  e2e_fail "the terminal was not sent the typo and its correction: ...${shown: -80}"

e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_file_equals mirdlek.log "$FIXTURES/typo_greeting.log"
e2e_expect_stty_restored
e2e_pass
