#!/usr/bin/env bash
# A reply holding *BYE* ends the run where the token stands: what comes
# before it is typed, nothing after it; the log holds the whole reply and no
# thank-you; the status is 0.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

e2e_setup conversation_bye_token
cp "$FIXTURES/bye_token.dat" mirdlek.dat
e2e_start
conv_converse "Ask me to leave."
conv_ask "Please leave"
e2e_wait_exit 20
e2e_expect_status 0
last=$(e2e_screen | sed 's/ *$//' | grep -v '^$' | tail -n 1)
[[ $last == "EXPERT> Goodbye then." ]] || e2e_fail "the run ended with '$last'"
e2e_expect_screen_lacks "never typed"
e2e_expect_screen_lacks "Thankyou"
e2e_expect_file_equals mirdlek.log "$FIXTURES/bye_token.log"
e2e_expect_stty_restored
e2e_pass
