#!/usr/bin/env bash
# Only a whole farewell word, in any case, ends the run, and it leaves no
# question in the log; "bye." or " bye" or "bye now" or "goodbye" are
# questions like any other.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

for word in bye Bye quit eXiT; do
  e2e_setup "conversation_farewell_$word"
  cp "$FIXTURES/farewell.dat" mirdlek.dat
  e2e_start
  conv_converse "Say goodbye when you like." "$word"
  e2e_expect_file_equals mirdlek.log "$FIXTURES/farewell_word.log"
  e2e_cleanup
done

e2e_setup conversation_farewell_answered
cp "$FIXTURES/farewell.dat" mirdlek.dat
e2e_start
conv_converse "Say goodbye when you like." \
  "bye." "Not a farewell: one." \
  " bye" "Not a farewell: two." \
  "bye now" "Not a farewell: three." \
  "goodbye" "Not a farewell: four." \
  "EXIT"
e2e_expect_file_equals mirdlek.log "$FIXTURES/farewell_answered.log"
e2e_pass
