#!/bin/bash
# mirdlek-kb against the real program: a conversation typed into mirdlek in a
# terminal leaves a log, and `mirdlek-kb trace --log` on the same questions
# must print the very entries that run appended. Then the command line of
# check, explain and graph, and the key viewer in a terminal.
. "$(dirname "$0")/lib.sh"
: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"

e2e_setup tools

e2e_kb \
  '1' \
  'Hello. Ask me about your printer.' \
  'NOMATCH' \
  '2' \
  'I do not follow you.' \
  'Please rephrase that, *user*.' \
  '' \
  ';? where is my printer' \
  'PRINTER' \
  '*ALIAS* TONER' \
  '2' \
  'Is the *keyword* switched on?' \
  'Have you checked the cable?' \
  'Is the *keyword* switched on?' \
  '"YES "' \
  '1' \
  'Then print a test page of *rest*' \
  '' \
  'INSTALL' \
  '1' \
  '*next* it is. You said: *LAST*' \
  '' \
  'ANOTHER' \
  '1' \
  'Another one, *Keyword*?'

questions=(
  'Where is the Printer?'
  'yes, it is'
  'the printer again'
  'toner for the printer'
  'what about the weather'
  'please install Windows now'
  'one more thing'
  'Another question'
  'bye'
)

# The program: type each question once the reply before it has been logged
# (the n-th reply entry is there) and typed out in full (the prompt is back).
wait_for_reply() {
  local n=$1 deadline=$((SECONDS + 30))
  until [[ $(grep -c 'EXPERT> ' mirdlek.log 2>/dev/null) -ge $n ]] &&
    e2e_screen | grep -v '^ *$' | tail -n 1 | grep -qx 'Question? *'; do
    ((SECONDS < deadline)) || e2e_fail "reply $n did not come"
    sleep 0.2
  done
}

e2e_start
replies=1
wait_for_reply $replies
for q in "${questions[@]}"; do
  e2e_type "$q"
  e2e_keys Enter
  replies=$((replies + 1))
  [[ $q == bye ]] || wait_for_reply $replies
done
e2e_wait_exit 60
e2e_expect_status 0

# The log after its six header lines, against what trace says the run appends.
tail -n +7 mirdlek.log >program.entries
printf '%s\n' "${questions[@]}" | TZ=UTC "$MIRDLEK_KB" trace --log --time 09:05 mirdlek.dat >trace.entries ||
  e2e_fail "trace failed"
e2e_expect_file_equals trace.entries program.entries

# The readable trace tells the same replies.
printf '%s\n' "${questions[@]}" | "$MIRDLEK_KB" trace --why-all --time 09:05 >trace.txt
grep -qF '  topic 2 "YES " (line 15), phrase "YES " typed as "yes "' trace.txt ||
  e2e_fail "trace lacks the context topic: $(cat trace.txt)"
grep -qF '  passed over topic 1 "PRINTER" (line 9): no phrase found in the question' trace.txt ||
  e2e_fail "trace --why-all lacks the reason: $(cat trace.txt)"

# Question files: the program reading one from its standard input leaves
# in its log exactly the entries that trace --log prints for the same file.
# Each file holds lines the line editor must cut or ignore keys in, and the
# ways a conversation ends.
agree_on_question_file() {
  local name=$1 dir=$E2E_DIR/questions-$1
  mkdir -p "$dir"
  cp "$E2E_DIR/$name.dat" "$dir/mirdlek.dat"
  (cd "$dir" && TZ=UTC faketime -f "$E2E_FAKETIME" "$MIRDLEK" <"$E2E_DIR/$name.questions" >transcript.txt) ||
    e2e_fail "$name: the program failed"
  tail -n +7 "$dir/mirdlek.log" >"$dir/program.entries"
  TZ=UTC "$MIRDLEK_KB" trace --log --time 09:05 "$dir/mirdlek.dat" <"$E2E_DIR/$name.questions" \
    >"$dir/trace.entries" || e2e_fail "$name: trace failed"
  e2e_expect_file_equals "$dir/trace.entries" "$dir/program.entries"
}
x70=$(printf 'x%.0s' {1..70})
printf '%s\n' 1 'Hi there.' NOMATCH 2 'Say again?' 'I still do not follow.' '' ALPHA 2 \
  'First alpha.' 'Second alpha.' '' XX 10 x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 >lines.dat
# A line of 80 characters is a question of 70, its 71st character lost and
# the rest the next question; 70 and 71 characters give one question each;
# tab and Ctrl-A are ignored keys, Escape ends a line as Enter does; a
# farewell word with a blank beside it is a question; a topic that has said
# all it knows gives the fixed reply; with no no-match reply left the run ends.
printf '%s\n' "a${x70}xxxxxxxxx" "$x70" "${x70}x" $'al\tpha\001 is here' alpha alpha \
  $'x\033alpha' ' bye' 'bye ' 'never asked' >lines.questions
agree_on_question_file lines
cp lines.dat farewell.dat
printf '%s\n' alpha QuIt alpha >farewell.questions
agree_on_question_file farewell
printf '%s\n' 1 'Hello.' '' GO 1 'Off we go.*BYE* never typed' >bye_reply.dat
printf '%s\n' 'let us go' 'and more' >bye_reply.questions
agree_on_question_file bye_reply
printf '%s\n' 1 '*bYe*Gone before a word' >bye_greeting.dat
printf '%s\n' hello >bye_greeting.questions
agree_on_question_file bye_greeting
grep -c '^Question> ' questions-lines/program.entries | grep -qx 11 ||
  e2e_fail "the line editor did not cut the lines: $(cat questions-lines/program.entries)"

# check: a file with a note alone (its two no-match replies), exit 0; a
# finding, compiler format and exit 1.
"$MIRDLEK_KB" check >check.out || e2e_fail "check found something: $(cat check.out)"
grep -q '^mirdlek\.dat:4: note: the no-match block gives 2 replies' check.out ||
  e2e_fail "check printed: $(cat check.out)"
grep -qxE 'mirdlek.dat: [0-9]+ topics?; [0-9]+ sample questions? asked, [0-9]+ passed; 0 errors, 0 warnings, 1 note' check.out ||
  e2e_fail "check printed: $(cat check.out)"
# --verbose: each sample question first, with the topic and phrase that took it.
"$MIRDLEK_KB" check --verbose >check.out || e2e_fail "check --verbose failed: $(cat check.out)"
head -1 check.out | grep -qx 'mirdlek\.dat:8: sample question "where is my printer" is taken by topic "PRINTER" at line 9 by its keyword "PRINTER", found in "where is my \[printer\] "' ||
  e2e_fail "check --verbose printed: $(cat check.out)"
printf '1\nHello.\n\nprinter\n1\nIs it on?\n' >lower.dat
status=0
"$MIRDLEK_KB" check lower.dat >check.out || status=$?
[[ $status == 1 ]] || e2e_fail "check exit status $status, expected 1"
grep -q '^lower\.dat:4: error: keyword "printer" holds small letters' check.out ||
  e2e_fail "unexpected check output: $(cat check.out)"
tail -1 check.out | grep -qxE 'lower\.dat: 1 topic; 0 sample questions asked, 0 passed; 1 error, [0-9]+ warnings?, 0 notes' ||
  e2e_fail "unexpected summary: $(cat check.out)"

# test: conversations that hold pass with status 0; one that differs is
# reported at its line with status 1.
printf '> where is my printer\ntopic PRINTER\n> yes\nreply Then print a test page\n' >chain.txt
"$MIRDLEK_KB" test chain.txt >test.out || e2e_fail "test failed: $(cat test.out)"
grep -qx 'chain.txt: 1 conversation, 1 passed, 0 failed' test.out || e2e_fail "test printed: $(cat test.out)"
printf '> where is my printer\ntopic INSTALL\n' >wrong.txt
status=0
"$MIRDLEK_KB" test wrong.txt >test.out || status=$?
[[ $status == 1 ]] || e2e_fail "test exit status $status, expected 1"
grep -q '^wrong\.txt:1: turn 1 of the conversation at line 1 differs$' test.out ||
  e2e_fail "unexpected test output: $(cat test.out)"

# explain reads the sample question as such; graph prints DOT.
"$MIRDLEK_KB" explain | grep -q '^ 8: sample question of topic 1 *| ;? where is my printer$' ||
  e2e_fail "explain: $("$MIRDLEK_KB" explain | head -12)"
"$MIRDLEK_KB" graph | grep -qF 't0 -> t1 [label="1"];' || e2e_fail "graph: $("$MIRDLEK_KB" graph)"

# Usage: --help succeeds, a wrong command or a missing file fails with 2.
"$MIRDLEK_KB" --help | grep -q '^usage: mirdlek-kb COMMAND' || e2e_fail "--help"
status=0
"$MIRDLEK_KB" frobnicate 2>/dev/null || status=$?
[[ $status == 2 ]] || e2e_fail "unknown command gave status $status"
status=0
"$MIRDLEK_KB" check missing.dat 2>err.txt || status=$?
[[ $status == 2 ]] && grep -q 'cannot open missing.dat: No such file' err.txt ||
  e2e_fail "missing file: $status $(cat err.txt)"
# A folder given for the file is refused with the reason, not a crash.
mkdir -p folder.dat
status=0
"$MIRDLEK_KB" check folder.dat 2>err.txt || status=$?
[[ $status == 2 ]] && grep -qx 'mirdlek-kb: folder.dat is not a regular file: it is a folder' err.txt ||
  e2e_fail "folder: $status $(cat err.txt)"

# keys: in a terminal, the bytes of each key and the codes the program reads.
e2e_tmux kill-server
rm -f status
e2e_write_runner "$MIRDLEK_KB" keys
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
e2e_wait_for 'Ctrl-D ends'
e2e_type a
e2e_wait_for "-> 97 'a'"
e2e_keys Left
e2e_wait_for '(Left)'
e2e_keys C-d
e2e_wait_exit 10
e2e_expect_status 0
e2e_expect_stty_restored
e2e_expect_screen_contains 'extended 75 (Left)'

# trace at a terminal says it waits for questions, then answers each one.
e2e_tmux kill-server
rm -f status
e2e_write_runner "$MIRDLEK_KB" trace --time 09:05
e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
e2e_wait_for 'type the questions, one a line; Ctrl-D ends'
e2e_type 'where is my printer'
e2e_keys Enter
e2e_wait_for 'EXPERT> Is the printer switched on?'
e2e_keys C-d
e2e_wait_exit 10
e2e_expect_status 0

e2e_pass
