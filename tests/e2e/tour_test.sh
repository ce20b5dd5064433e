#!/usr/bin/env bash
# The README's tour of the example, typed in a real terminal in the README's
# order: each question gets the reply it promises, each answer of the printer
# chain is understood in the light of the question before it, and the
# farewell phrase ends the run. The chain starters work in any order: typed
# again, last first, in a second run, and every one right after each other
# question of the tour (by mirdlek-kb trace, which answers as the program).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

# Question, then a piece of the reply it must get.
tour=(
  "hello" "Hello to you too!"
  "my computer froze" "You say it froze."
  "what time is it" "By my clock it is 09:"
  "i think it's haunted" "You think it's haunted - what makes you think so?"
  "my printer will not print" "Is the printer switched on"
  "yes" "Is the cable between the printer and the computer"
  "no" "Push the plugs in firmly"
  "no" "whether the printer itself works"
  "yes" "So the printer is healthy"
  "the screen is black" "is the little power light on the front of the screen lit?"
  "my computer won't start" "When you press the power button"
  "i spilt tea on the keyboard" "Switch the computer off at once"
  "my computer is very slow" "Slow computers are my speciality."
  "the wifi is not working" "Let us check the line first."
  "i deleted a file by mistake" "Have you looked in the wastebasket"
)
farewell=("ok i'll reboot now" "Good idea. Off you go")
starters=(4 9 10 11 12 13 14) # the pairs that start a chain, counted from 0

# The README lists the tour's questions in this order.
readme_tour=$(sed -n '/^## A short tour of the example/,/^## /p' "$SOURCE_DIR/README.md" | tr -s '\n ' '  ')
rest=$readme_tour
for ((i = 0; i < ${#tour[@]}; i += 2)); do
  question=${tour[i]}
  [[ $question == yes || $question == no ]] && continue
  [[ $rest == *"\`$question\`"* ]] || e2e_fail "the README's tour does not list \`$question\` here"
  rest=${rest#*"\`$question\`"}
done
[[ $rest == *"\`${farewell[0]}\`"* ]] || e2e_fail "the README's tour does not end with \`${farewell[0]}\`"

# The reply entries of the log, one a line, after the greeting's.
replies() { tr -d '\r' <mirdlek.log | sed -n 's/^EXPERT> //p' | tail -n +2; }

# Asks each QUESTION REPLY pair, then checks the log's replies in order.
converse() {
  local i n=0
  for ((i = 1; i <= $#; i += 2)); do
    conv_ask "${!i}"
    conv_wait_prompt 30
  done
  mapfile -t logged < <(replies)
  for ((i = 2; i <= $#; i += 2)); do
    local question_index=$((i - 1))
    [[ ${logged[n]} == *"${!i}"* ]] ||
      e2e_fail "asked '${!question_index}': the reply reads '${logged[n]}', not '${!i}'"
    n=$((n + 1))
  done
}

e2e_setup tour
cp "$SOURCE_DIR/examples/mirdlek.dat" .
e2e_start
conv_wait_prompt 30
converse "${tour[@]}"
conv_ask "${farewell[0]}"
e2e_wait_exit 30
e2e_expect_status 0
[[ $(replies | tail -n 1) == "${farewell[1]}"* ]] || e2e_fail "the farewell phrase got: $(replies | tail -n 1)"
e2e_expect_stty_restored
e2e_cleanup

e2e_setup tour_backwards
cp "$SOURCE_DIR/examples/mirdlek.dat" .
backwards=()
for ((i = ${#starters[@]} - 1; i >= 0; i--)); do
  backwards+=("${tour[2 * starters[i]]}" "${tour[2 * starters[i] + 1]}")
done
e2e_start
conv_wait_prompt 30
converse "${backwards[@]}"
conv_last_question bye

# Every chain starter right after each other question of the tour gets the
# topic it gets as the first question of a run.
topic_of() {
  printf '%s\n' "$@" | "$MIRDLEK_KB" trace --time 09:05 mirdlek.dat | grep '^  topic ' | tail -n 1 |
    sed 's/, phrase.*//'
}
for starter in "${starters[@]}"; do
  question=${tour[2 * starter]}
  alone=$(topic_of "$question")
  for ((i = 0; i < ${#tour[@]}; i += 2)); do
    before=${tour[i]}
    [[ $before == yes || $before == no || $before == "$question" ]] && continue
    after=$(topic_of "$before" "$question")
    [[ $after == "$alone" ]] || e2e_fail "'$question' right after '$before' is taken by$after, not by$alone"
  done
done
e2e_pass
