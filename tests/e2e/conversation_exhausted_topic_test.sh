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
# The fixed text ends its own line: the next prompt stands on the very next
# row (the second time, the prompt has been moved down to the bottom row).
after=$(e2e_screen | sed 's/ *$//' | grep -m 1 -A 1 -xF "EXPERT> $nothing_left" | tail -n 1)
[[ $after == "Question? printer" ]] || e2e_fail "the row after the fixed text reads '$after'"
conv_last_question bye
e2e_expect_file_equals mirdlek.log "$FIXTURES/three_responses.log"
e2e_pass
