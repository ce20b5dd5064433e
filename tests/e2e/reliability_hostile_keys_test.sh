#!/usr/bin/env bash
# Hostile keys: random bytes on standard input (the run answers what it can
# make of them and ends at the end of the input with status 0), and broken
# escape sequences and invalid UTF-8 typed into a real terminal (the editor
# goes on taking keys). No key byte ever reaches the output as a control
# byte, and every logged question holds only what normalisation keeps.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

# A topic without a keyword answers every question, so that only the end of
# the input ends the run.
write_kb() { e2e_kb 1 "Type anything." "" '""' 1 "Noted: *rest*"; }

# Every question entry holds words of letters, digits and joiners, blanks
# between them; every line of the log ends in carriage return and line feed.
expect_clean_log() {
  [[ $(grep -ac $'\r$' mirdlek.log) == $(wc -l <mirdlek.log) ]] || e2e_fail "a line of the log lacks its carriage return"
  local questions
  questions=$(grep -ac '^Question> ' mirdlek.log)
  ((questions >= $1)) || e2e_fail "only $questions questions were logged"
  if LC_ALL=C grep -a '^Question> ' mirdlek.log | LC_ALL=C grep -av $'^Question> [A-Za-z0-9\'\\\\/ -]*\r$'; then
    e2e_fail "a logged question holds more than words and blanks"
  fi
  [[ $(tail -c 4 mirdlek.log | od -An -c | tr -d ' \n') == '\r\n\r\n' ]] || e2e_fail "the log ends mid-entry"
}

e2e_setup reliability_random_stdin
write_kb
RANDOM=7
bytes=
for ((i = 0; i < 2000; i++)); do
  printf -v hex '\\x%02x' $((RANDOM % 256))
  bytes+=$hex
done
printf "$bytes" >keys.bin
status=0
TZ=UTC timeout 120 faketime -f "$E2E_FAKETIME" "$MIRDLEK" <keys.bin >transcript.txt || status=$?
((status == 0)) || e2e_fail "the run ended with status $status"
# Only carriage return, line feed, backspace and bell pass as they are;
# every other byte of the transcript belongs to a glyph.
controls=$(LC_ALL=C tr -d '\007\010\012\015\040-\176\200-\377' <transcript.txt | wc -c)
((controls == 0)) || e2e_fail "the transcript holds $controls control bytes"
# The line cut short by the end of the input is never logged: the last
# entry is the reply to the last whole question.
[[ $(tr -d '\r' <mirdlek.log | grep -av '^$' | tail -n 1) == "EXPERT> "* ]] ||
  e2e_fail "the log does not end with a reply"
expect_clean_log 10
e2e_cleanup

e2e_setup reliability_terminal_keys
write_kb
e2e_start
conv_wait_prompt
# Broken and unknown sequences, lone and truncated UTF-8, a surrogate, a
# code point past U+10FFFF, raw C1 bytes, Escape pairs; each burst apart so
# that the decoder's wait for the rest of a sequence runs out in between.
for burst in "1b 5b" "1b 5b 31 3b" "c3" "ff fe" "e2 82" "ed a0 80" "f4 90 80 80" "1b 4f" \
  "1b 1b" "9b 32 4a" "1b 5b 3f 32 35 6c" "1b 5d 32 3b 70 77 6e 65 64 07" "c0 af" "80 bf" \
  "1b 5b 32 30 30 7e"; do
  e2e_tmux send-keys -t main -H $burst
  sleep 0.1
done
e2e_type " ABC"
e2e_keys Enter
conv_wait_prompt 30
e2e_expect_screen_contains "ABC"
title=$(e2e_tmux display -p -t main '#{pane_title}')
[[ $title != *pwned* ]] || e2e_fail "a key set the terminal title"
# The same bytes again, all at once.
e2e_tmux send-keys -t main -H 1b 5b c3 ff fe e2 82 ed a0 80 1b 4f 9b 1b 5b 31 3b 41 42 43
e2e_keys Enter
conv_wait_prompt 30
conv_ask "still here"
conv_wait_prompt 30
e2e_expect_screen_contains "EXPERT> I have no further information on that subject available"
conv_ask bye
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
expect_clean_log 3
e2e_pass
