#!/usr/bin/env bash
# A topic with three responses, asked again and again: its responses in
# order, then the fixed text, which does not fall through to a later topic or
# to a no-match reply, and after which the next prompt follows without an
# empty line.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)
nothing_left="I have no further information on that subject available"

e2e_setup conversation_exhausted_topic
cp "$FIXTURES/three_responses.dat" mirdlek.dat
e2e_start
conv_converse "Welcome to the help desk." \
  printer "Is it switched on?" \
  printer "Is the paper loaded?" \
  printer "Is the cable plugged in?" \
  printer "$nothing_left" \
  printer "$nothing_left"
# The fixed text ends its own line: the prompt stands on the very next row.
e2e_screen | sed 's/ *$//' | tail -n 2 | head -n 1 | grep -qxF "EXPERT> $nothing_left" ||
  e2e_fail "an empty line stands between the fixed text and the prompt"
conv_last_question bye
e2e_expect_file_equals mirdlek.log "$FIXTURES/three_responses.log"
e2e_pass
