#!/bin/bash
# Typing and correcting questions through the real terminal: overwrite mode,
# Home, End, Left, Right, Delete and Backspace, as the log then records them.
. "$(dirname "$0")/lib.sh"

# Waits until the screen shows N prompts.
wait_for_prompts() {
  local deadline=$((SECONDS + 10))
  until (($(e2e_screen | grep -c '^Question?') >= $1)); do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for prompt $1"
    sleep 0.1
  done
}

e2e_setup editor
e2e_kb '1' 'Hello.' \
  '' 'PRINTER' '1' 'It is by the door.' \
  'NOMATCH' '3' 'I see.' 'Go on.' 'Right.'
e2e_start
wait_for_prompts 1

# "Whre" becomes "Wher" by typing over it; Delete takes out the extra t;
# Backspace takes back the question mark.
e2e_type 'Whre is tthe printer?'
e2e_wait_for 'Question? Whre is tthe printer?'
e2e_keys Home Right Right
e2e_type 'er'
e2e_keys Right Right Right Right DC
e2e_wait_for 'Question? Wher is the printer?'
e2e_keys End BSpace
e2e_type '!!'
e2e_wait_for 'Question? Wher is the printer!!'
e2e_keys Enter
e2e_wait_for 'It is by the door.'

# Enter at the start of the line is ignored; Left then Delete on the last
# character takes it out and moves the cursor back; Escape ends the line
# like Enter once the cursor is off the start.
wait_for_prompts 2
e2e_type 'odd'
e2e_keys Home Enter Left DC
e2e_type 'ne'
e2e_keys End Left DC End Escape
e2e_wait_for 'I see.'
wait_for_prompts 3

# Ctrl-J is a control key like any other, ignored; the keypad's Enter ends
# the line as Enter does.
e2e_type 'ab'
e2e_keys C-j
e2e_type 'cd'
e2e_keys Enter
e2e_wait_for 'Go on.'
wait_for_prompts 4
e2e_type 'kp'
e2e_keys KPEnter
e2e_wait_for 'Right.'
wait_for_prompts 5

e2e_type 'bye'
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0

log=$(od -An -c mirdlek.log | tr -s ' \n' ' ')
for entry in 'Question> Wher is the printer  \r\n\r\n' 'Question> n \r\n\r\n' \
  'Question> abcd \r\n\r\n' 'Question> kp \r\n\r\n'; do
  expected=$(printf '%b' "$entry" | od -An -c | tr -s ' \n' ' ')
  [[ $log == *"$expected"* ]] || e2e_fail "the log lacks the entry: $entry ($(cat -A mirdlek.log))"
done
e2e_pass
