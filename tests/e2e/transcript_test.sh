#!/usr/bin/env bash
# Questions from a file, the output to a file: the transcript reads like the
# screen did. Each question appears once, the editor's Backspace and a typo
# of a reply appear as backspaces and the letters typed again, lines end in
# "\n", and no escape sequence appears. The typos come from the generator,
# which starts from the same state in every run, so the bytes are the same
# in every run.
. "$(dirname "$0")/lib.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures/transcript" && pwd)

e2e_setup transcript
cp "$FIXTURES/mirdlek.dat" .
status=0
TZ=UTC timeout 60 faketime -f "$E2E_FAKETIME" "$MIRDLEK" <"$FIXTURES/questions.txt" >transcript.txt ||
  status=$?
((status == 0)) || e2e_fail "the run ended with status $status"
e2e_expect_file_equals transcript.txt "$FIXTURES/transcript.txt"

# Through a pipe the stream is the same.
TZ=UTC timeout 60 faketime -f "$E2E_FAKETIME" "$MIRDLEK" <"$FIXTURES/questions.txt" | cat >piped.txt
e2e_expect_file_equals piped.txt "$FIXTURES/transcript.txt"

# Shown on a terminal, the backspaces take the corrections back, and blanks
# cover the letters the editor's Backspace took away (lines 10 to 30: the
# terminal is 25 rows high).
printf '%s\n' 'sed -n 10,30p transcript.txt' "$(e2e_runner_wait)" >run.sh
e2e_open_pane 80 25 "bash run.sh"
e2e_wait_for "when they start afresh."
for line in "Question? the one by the window" \
  "printers forget what troubled them when they start afresh."; do
  e2e_screen | sed 's/ *$//' | grep -qxF -- "$line" || e2e_fail "no line reads: $line"
done
e2e_pass
