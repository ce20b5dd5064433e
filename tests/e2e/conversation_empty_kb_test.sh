#!/usr/bin/env bash
# An empty knowledge base: an empty greeting, and the first question, which
# no topic takes and no no-match reply answers, ends the run.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

e2e_setup conversation_empty_kb
: >mirdlek.dat
e2e_start
conv_wait_prompt
conv_last_question hello
expected=$'Korvath On-Line Ansobel Beta Test Version 0.1\n\nPlease type in questions in English\n\n\nEXPERT>\n\nQuestion? hello\n\n\n\nEXPERT> Thankyou for using the Korvath Ansobel.'
shown=$(e2e_screen | sed 's/ *$//')
[[ $shown == "$expected" ]] || e2e_fail "unexpected screen"
e2e_expect_file_equals mirdlek.log "$FIXTURES/empty_kb.log"
e2e_pass
