#!/usr/bin/env bash
# One conversation with the bundled example knowledge base, in a real
# terminal: the greeting with its time-of-day words, a chain of follow-up
# answers that only make sense right after the question before them, a reply
# that quotes the user's word, the clock, and the farewell. The screen must
# show each reply and the log must hold every question, in order.
. "$(dirname "$0")/lib.sh"

e2e_setup example
cp "$SOURCE_DIR/examples/mirdlek.dat" "$E2E_DIR/mirdlek.dat"

# The last line of the screen that holds anything.
last_line() { e2e_screen | awk 'NF { line = $0 } END { print line }'; }

wait_last_line() {
  local want=$1 deadline=$((SECONDS + ${2:-20}))
  until [[ $(last_line) == "$want" ]]; do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for the last line: $want"
    sleep 0.1
  done
}

# Types a question, waits for it to be echoed, sends it and waits until the
# whole reply is out: the bare prompt then stands on the last line again.
ask() {
  e2e_type "$1"
  wait_last_line "Question? $1"
  e2e_keys Enter
  wait_last_line "Question?"
}

# Question, then a piece of the reply it must get (short enough to stay on
# one screen line).
conversation=(
  "my printer will not print" "Is the printer switched on"
  "yes" "Is the cable between the printer"
  "no it was loose" "Push the plugs in firmly"
  "no" "whether the printer itself works"
  "yes" "So the printer is healthy"
  "my computer froze" "You say it froze."
  "what time is it" "By my clock it is 09:"
)

e2e_start
e2e_wait_for "Question?" 20
e2e_expect_screen_contains "HELP DESK - MORNING SHIFT"
e2e_expect_screen_contains "Good morning!"

questions=()
for ((i = 0; i < ${#conversation[@]}; i += 2)); do
  ask "${conversation[i]}"
  e2e_expect_screen_contains "${conversation[i + 1]}"
  questions+=("${conversation[i]}")
done

e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_screen_contains "Thankyou for using the Korvath Ansobel."

# Every question is logged after clean-up, with the blank the program adds;
# the farewell word is not a question and has no entry.
log=$(tr -d '\r' <"$E2E_DIR/mirdlek.log")
printf '%s \n' "${questions[@]}" >"$E2E_DIR/questions.expected"
grep '^Question> ' <<<"$log" | sed 's/^Question> //' >"$E2E_DIR/questions.logged"
e2e_expect_file_equals "$E2E_DIR/questions.logged" "$E2E_DIR/questions.expected"

grep -qxF "DATE: 07/03/2024" <<<"$log" || e2e_fail "log header lacks the date"
grep -qF "EXPERT> You say it froze. Does that happen in one program only" <<<"$log" ||
  e2e_fail "log lacks the reply that quotes the user's word"
[[ $(grep '^EXPERT> ' <<<"$log" | tail -n 1) == "EXPERT> Thankyou for using the Korvath Ansobel." ]] ||
  e2e_fail "the farewell is not the last reply in the log"

e2e_pass
