#!/usr/bin/env bash
# The log report on logs the real program writes: two runs of the workshop
# consultant appended to one mirdlek.log (no-match replies, a topic that
# runs out of responses, a run that ends by running out of no-match
# replies), at a terminal and through plain streams. The log must be the
# fixture byte for byte, and `mirdlek-kb log` on it must print the
# fixture's report.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"
LOGS=$SOURCE_DIR/tests/tools/fixtures/log

e2e_setup log_report
cp "$LOGS/workshop.dat" mirdlek.dat

E2E_FAKETIME='@2024-03-07 09:05:00 x20'
e2e_start
conv_converse "Welcome to the workshop. Ask me about your bicycle." \
  "my breke squeaks" "I do not follow you." \
  "the brakes" "Are the brake pads worn?" \
  "yes" "Then fit new pads." \
  "brake" "Is the cable stretched?" \
  "brake again" "I have no further information on that subject available" \
  "gears slip" "Could you ask that another way?" \
  bye
e2e_cleanup

E2E_FAKETIME='@2024-03-07 14:30:00 x20'
rm -f status
e2e_start
conv_converse "Welcome to the workshop. Ask me about your bicycle." \
  "where is the tube" "I do not follow you." \
  "yes please" "Could you ask that another way?" \
  "my breke squeaks" "That is beyond me, I am afraid." \
  "hello?"
e2e_cleanup

e2e_expect_file_equals mirdlek.log "$LOGS/two_runs.log"

# The same two runs through plain streams (no terminal) write the same log.
mkdir plain
cp mirdlek.dat plain/
(
  cd plain
  printf '%s\n' "my breke squeaks" "the brakes" yes brake "brake again" "gears slip" bye |
    faketime -f '@2024-03-07 09:05:00 x20' "$MIRDLEK" >/dev/null 2>&1
  printf '%s\n' "where is the tube" "yes please" "my breke squeaks" "hello?" |
    faketime -f '@2024-03-07 14:30:00 x20' "$MIRDLEK" >/dev/null 2>&1
)
e2e_expect_file_equals plain/mirdlek.log "$LOGS/two_runs.log"
cp mirdlek.log two_runs.log
cp mirdlek.dat workshop.dat
"$MIRDLEK_KB" log --kb workshop.dat two_runs.log >report 2>&1 || e2e_fail "mirdlek-kb log failed: $(cat report)"
e2e_expect_file_equals report "$LOGS/two_runs.expected"

# Without --kb the knowledge base is mirdlek.dat; the report writes nothing.
ls -A >files.before
"$MIRDLEK_KB" log two_runs.log >report.default 2>&1 || e2e_fail "log without --kb: $(cat report.default)"
ls -A >files.after
grep -vx 'report.default\|files.after' files.after | diff files.before - >/dev/null ||
  e2e_fail "the report left files: $(diff files.before files.after)"
[[ $(head -n 1 report.default) == "10 questions in 2 runs of 1 log, replayed on mirdlek.dat" ]] ||
  e2e_fail "log without --kb: $(head -n 1 report.default)"

# A file that is not a mirdlek log: one error with its line, exit status 2,
# nothing on standard output.
for damaged in foreign bare_line_feeds broken_header stray_line control_byte; do
  cp "$LOGS/$damaged.log" .
  status=0
  "$MIRDLEK_KB" log --kb workshop.dat "$damaged.log" >out 2>err || status=$?
  ((status == 2)) || e2e_fail "$damaged.log: exit status $status"
  [[ ! -s out ]] || e2e_fail "$damaged.log: printed $(cat out)"
  e2e_expect_file_equals err "$LOGS/$damaged.expected"
done

# No knowledge base to replay on: said so, exit status 2.
mkdir empty && cd empty
status=0
"$MIRDLEK_KB" log ../two_runs.log >out 2>err || status=$?
((status == 2)) && grep -q -- '--kb FILE' err || e2e_fail "no knowledge base: $status $(cat err)"
cd ..
e2e_pass
