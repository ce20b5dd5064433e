#!/usr/bin/env bash
# What the README shows is what the programs do: its check session on
# demo.dat gives that very output, its normalisation example is the question
# as the log keeps it and as the search sees it, and a line of exactly 998
# characters is read as two lines, one of 997 as one.
. "$(dirname "$0")/../e2e/lib.sh"
readme=$SOURCE_DIR/README.md
# The README as one line, for sentences wrapped anywhere.
prose=$(tr '\n' ' ' <"$readme")

e2e_setup readme
# The indented lines after "$ cat demo.dat" up to the next command are the
# file; those after "$ mirdlek-kb check demo.dat" up to the blank line, the output.
sed -n '/^    \$ cat demo\.dat$/,/^    \$ mirdlek-kb check demo\.dat$/p' "$readme" | sed '1d;$d' |
  sed 's/^    //' >demo.dat
sed -n '/^    \$ mirdlek-kb check demo\.dat$/,/^$/p' "$readme" | sed '1d;$d' | sed 's/^    //' >expected.txt
[[ -s demo.dat && -s expected.txt ]] || e2e_fail "the README's check session on demo.dat is not found"
status=0
"$MIRDLEK_KB" check demo.dat >found.txt || status=$?
((status == 1)) || e2e_fail "check demo.dat ended with status $status"
e2e_expect_file_equals found.txt expected.txt

question="Where's my e-mail??"
logged="Where's my e-mail  "
[[ $prose == *"\`$question\` becomes \`$logged\`"* ]] || e2e_fail "the README's normalisation example changed"
[[ $prose == *"put in capitals: \`${logged^^}\`"* ]] || e2e_fail "the README's search text changed"
printf '1\nHello.\n' >one.dat
printf '%s\n' "$question" | "$MIRDLEK_KB" trace --log --time 09:05 one.dat | tr -d '\r' |
  grep -qxF "Question> $logged" || e2e_fail "the log does not keep the question as '$logged'"
printf '1\nHello.\n\n%s\n1\nFound.\n' "${logged^^}" >search.dat
printf '%s\n' "$question" | "$MIRDLEK_KB" trace --time 09:05 search.dat | grep -qF 'EXPERT> Found.' ||
  e2e_fail "the search text is not '${logged^^}'"

[[ $prose == *"A line of exactly 998 characters before its line feed is therefore read as two lines"* ]] ||
  e2e_fail "the README's 998-character rule changed"
for length in 997 998; do
  { echo 1; printf 'x%.0s' $(seq "$length"); printf '\nNOMATCH\n1\nMore.\n'; } >long.dat
  lines=$("$MIRDLEK_KB" explain long.dat | grep -c '^ *2: ')
  expected=$((length == 998 ? 2 : 1))
  ((lines == expected)) || e2e_fail "a line of $length characters is read as $lines lines, not $expected"
done
# The log report in the authoring loop: each line the README shows (its
# "..." apart) is a line of the report on the workshop's real log, in order.
cp "$SOURCE_DIR/tests/tools/fixtures/log/workshop.dat" workshop.dat
cp "$SOURCE_DIR/tests/tools/fixtures/log/two_runs.log" mirdlek.log
sed -n '/^       \$ mirdlek-kb log --kb workshop\.dat mirdlek\.log$/,/^3\. /p' "$readme" | sed '1d;$d' |
  sed -n 's/^       //p' | grep -vx '\.\.\.' >shown.txt
[[ -s shown.txt ]] || e2e_fail "the README's log report is not found"
"$MIRDLEK_KB" log --kb workshop.dat mirdlek.log >report.txt || e2e_fail "mirdlek-kb log failed"
missing=$(grep -vxF -f report.txt shown.txt || true)
[[ -z $missing && $(wc -l <shown.txt) -gt 5 ]] ||
  e2e_fail "lines of the README's log report are not in the report: $missing"
e2e_pass
