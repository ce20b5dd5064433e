#!/usr/bin/env bash
# The small printer knowledge base: the YES topic has the first printer
# response as its context, so it answers only right after that response; after
# the greeting or the second response "yes" gets no topic.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

e2e_setup conversation_worked_example
cp "$FIXTURES/worked_example.dat" mirdlek.dat
e2e_start
conv_converse "Hello. How can I help you?" \
  "yes" "I am not sure I follow you." \
  "Where is the printer?" "Is the printer switched on?" \
  "yes" "Then try printing a test page." \
  "it prints badly" "Is the cable plugged in?" \
  "yes"
e2e_expect_file_equals mirdlek.log "$FIXTURES/worked_example.log"
e2e_expect_stty_restored
e2e_pass
