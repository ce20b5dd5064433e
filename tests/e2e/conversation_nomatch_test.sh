#!/usr/bin/env bash
# Five no-match replies are given in order, one per unmatched question;
# matched questions between them use none up; the sixth unmatched question
# ends the run with the thank-you reply.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

e2e_setup conversation_nomatch
cp "$FIXTURES/nomatch.dat" mirdlek.dat
e2e_start
conv_converse "Ask me about the weather." \
  one "Sorry, I do not follow." \
  weather "Sunny all week." \
  two "Could you put that another way?" \
  three "That is beyond me." \
  "Weather today" "Rain tomorrow." \
  four "I know only about the weather." \
  five "This is my last idea." \
  six
e2e_expect_file_equals mirdlek.log "$FIXTURES/nomatch.log"
e2e_pass
