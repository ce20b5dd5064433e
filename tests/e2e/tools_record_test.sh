#!/usr/bin/env bash
# Recorded conversation tests, end to end with the authors' tool: record
# what the knowledge base answers now, edit the knowledge base, see the
# test fail, accept the new answers with --update (which keeps comments and
# the conversations that still hold), and see it pass. Then a log as the
# questions: each run one conversation.
. "$(dirname "$0")/lib.sh"
: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"
LOGS=$SOURCE_DIR/tests/tools/fixtures/log

e2e_setup tools_record
cp "$LOGS/workshop.dat" mirdlek.dat
printf '%s\n' 'the brakes' yes brake 'brake again' '' 'my breke squeaks' 'the chain' bye >questions.txt

"$MIRDLEK_KB" test --record questions.txt >workshop.tests 2>err || e2e_fail "record: $(cat err)"
cat >expected.tests <<'TESTS'
; what the knowledge base answers now, recorded from questions.txt

> the brakes
topic BRAKE
reply Are the brake pads worn?
> yes
topic "YES "
reply Then fit new pads.
> brake
topic BRAKE
reply Is the cable stretched?
> brake again
topic BRAKE
reply I have no further information on that subject available

> my breke squeaks
no-match
reply I do not follow you.
> the chain
topic CHAIN
reply Oil the chain every month.
> bye
end
TESTS
e2e_expect_file_equals workshop.tests expected.tests
"$MIRDLEK_KB" test workshop.tests >out || e2e_fail "the recorded tests fail: $(cat out)"

# An author's comment, then an edit: the typo becomes an alias of BRAKE.
sed -i 's/^> the chain$/; the chain is asked second\n> the chain/' workshop.tests
sed -i 's/^\*ALIAS\* BRAKES$/*ALIAS* BRAKES\n*ALIAS* BREKE/' mirdlek.dat
status=0
"$MIRDLEK_KB" test workshop.tests >out || status=$?
((status == 1)) || e2e_fail "after the edit, test exits $status: $(cat out)"
grep -q '^  > my breke squeaks$' out || e2e_fail "the difference is not shown: $(cat out)"

cp workshop.tests before.tests
"$MIRDLEK_KB" test --update workshop.tests >out || e2e_fail "update failed: $(cat out)"
grep -q '^  - no-match$' out && grep -q '^workshop.tests: 1 conversation updated$' out ||
  e2e_fail "update does not show what it changes: $(cat out)"
diff before.tests workshop.tests >changes || true
cat >expected.changes <<'DIFF'
17,18c17,18
< no-match
< reply I do not follow you.
---
> topic BRAKE
> reply Are the brake pads worn?
DIFF
e2e_expect_file_equals changes expected.changes
"$MIRDLEK_KB" test workshop.tests >out || e2e_fail "after the update, the tests fail: $(cat out)"
[[ ! -e workshop.tests.mirdlek-kb-update ]] || e2e_fail "the update left its temporary file"

# A log's runs as the questions.
cp "$LOGS/two_runs.log" .
"$MIRDLEK_KB" test --record two_runs.log >from_log.tests || e2e_fail "record from a log failed"
[[ $(grep -c '^> ' from_log.tests) == 10 && $(grep -c '^$' from_log.tests) == 2 ]] ||
  e2e_fail "the log's two runs are not two conversations of ten questions: $(cat from_log.tests)"
"$MIRDLEK_KB" test from_log.tests >out || e2e_fail "the tests recorded from a log fail: $(cat out)"
e2e_pass
