#!/usr/bin/env bash
# A conversation long enough to reach the bottom of the screen: once the
# cursor is on row 24 or 25 the prompt is moved to row 25 with four empty rows
# above it; before that it never stands on row 24 or 25.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

e2e_setup conversation_long
cp "$FIXTURES/long.dat" mirdlek.dat
e2e_start
conv_wait_prompt
words=(one two three four five six seven eight nine ten)
for word in "${words[@]}" eleven twelve; do
  case $word in
    eleven | twelve) reply="I have no further information on that subject available" ;;
    *) reply="Answer number $word." ;;
  esac
  conv_answer "question $word" "$reply"
  row=$(conv_cursor_row)
  ((row <= 23 || row == 25)) || e2e_fail "the prompt stands on row $row"
  if ((row == 25)); then
    [[ $(conv_row 25) == "Question?" ]] || e2e_fail "row 25: $(conv_row 25)"
    # The fixed text ends its own line, so one fewer row stays empty above.
    first_empty=$([[ $word == eleven || $word == twelve ]] && echo 22 || echo 21)
    for r in $(seq "$first_empty" 24); do
      [[ -z $(conv_row "$r") ]] || e2e_fail "row $r above the bottom prompt is not empty: $(conv_row "$r")"
    done
    reached_bottom=1
  fi
done
[[ -n ${reached_bottom:-} ]] || e2e_fail "the conversation never reached the bottom row"
conv_last_question bye
e2e_expect_file_equals mirdlek.log "$FIXTURES/long.log"
e2e_pass
