#!/usr/bin/env bash
# Two runs in one folder at once, in two terminals, typing at the same
# moments: both append to the same log, and every entry of each run lands
# in it whole, in that run's order, never mixed with the other's. Both end
# with status 0 and their terminal settings restored.
. "$(dirname "$0")/lib.sh"

e2e_setup reliability_two_runs
responses=()
for _ in 1 2 3 4 5 6 7 8 9 10; do responses+=("Heard: *rest*"); done
e2e_kb 1 "Two at once." "" '""' 10 "${responses[@]}"

# One runner per terminal, each with its own status and settings files.
for run in a b; do
  cat >"run_$run.sh" <<RUN
trap : HUP
export TZ=UTC
stty -g > stty.before.$run
faketime -f '$E2E_FAKETIME' $(printf %q "$MIRDLEK")
echo \$? > status.$run.tmp
stty -g > stty.after.$run
mv status.$run.tmp status.$run
$(e2e_runner_wait)
RUN
done
e2e_tmux start-server \; set -g status off \; \
  new-session -d -s a -x 80 -y 25 -c "$E2E_DIR" "bash $E2E_DIR/run_a.sh" \; \
  new-session -d -s b -x 80 -y 25 -c "$E2E_DIR" "bash $E2E_DIR/run_b.sh" ||
  e2e_fail "tmux could not start"

last_line() { e2e_tmux capture-pane -p -t "$1" | sed 's/ *$//' | grep -v '^$' | tail -n 1; }
wait_both() {
  local deadline=$((SECONDS + 30))
  until [[ $(last_line a) == "$1"* && $(last_line b) == "$1"* ]]; do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for both terminals to show: $1"
    sleep 0.05
  done
}

words=(one two three four five six)
for word in "${words[@]}"; do
  wait_both "Question?"
  e2e_tmux send-keys -t a -l "alpha $word" \; send-keys -t b -l "bravo $word"
  wait_both "Question? "
  e2e_tmux send-keys -t a Enter \; send-keys -t b Enter
done
wait_both "Question?"
e2e_tmux send-keys -t a -l bye \; send-keys -t b -l bye \; send-keys -t a Enter \; send-keys -t b Enter
for run in a b; do
  deadline=$((SECONDS + 30))
  until [[ -s status.$run ]]; do
    ((SECONDS < deadline)) || e2e_fail "run $run did not end"
    sleep 0.1
  done
  [[ $(cat "status.$run") == 0 ]] || e2e_fail "run $run ended with status $(cat "status.$run")"
  cmp -s "stty.before.$run" "stty.after.$run" || e2e_fail "run $run left the terminal settings changed"
done

# Every line of the log ends in carriage return and line feed.
[[ $(grep -c $'\r$' mirdlek.log) == $(wc -l <mirdlek.log) ]] || e2e_fail "a line of the log lacks its carriage return"

# The log as blocks between empty lines, one per line, a header's lines
# joined with '|'.
tr -d '\r' <mirdlek.log | awk 'BEGIN { RS = "" } { gsub(/\n/, "|"); print }' >blocks
header="**********************************|DATE: 07/03/2024|TIME: 09:05|Mirdlek|**********************************"
for run in alpha bravo; do
  for word in "${words[@]}"; do
    echo "Question> $run $word "
    echo "EXPERT> Heard: $run $word "
  done >"expected.$run"
  grep -F " $run " blocks >"found.$run" || true
  e2e_expect_file_equals "found.$run" "expected.$run"
done
# Nothing else: each run's header, greeting and farewell, and no torn entry.
{
  for _ in a b; do
    echo "$header"
    echo "EXPERT> Two at once."
    echo "EXPERT> Thankyou for using the Korvath Ansobel."
  done
  cat expected.alpha expected.bravo
} | sort >expected.all
sort blocks >found.all
e2e_expect_file_equals found.all expected.all
e2e_pass
