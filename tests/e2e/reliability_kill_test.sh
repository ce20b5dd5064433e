#!/usr/bin/env bash
# A run killed with SIGKILL in the middle of a reply: each entry reaches the
# log as one write when it is made, so the log holds the header and every
# entry up to the reply being typed, each one whole, and nothing cut off.
# No program can hand the terminal back after SIGKILL, so the settings are
# checked on the next run, which appends after the killed run's entries.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

story="Once upon a time there was a printer that would not print, and the people who \
used it typed the same question again and again, one letter after another, until the \
consultant had told them every single thing it knew about cables and paper trays."

e2e_setup reliability_kill
# The clock at its own pace: the story takes some twenty seconds to type, so
# the kill lands in the middle of it however slow the machine is.
E2E_FAKETIME='@2024-03-07 09:05:00'
e2e_kb 1 "Ask me for a story." "" "STORY" 1 "$story"
e2e_start_direct
conv_ask "tell me a story"
e2e_wait_for "Once upon a time there" 20
pid=$(e2e_pid)
kill -KILL "$pid"
e2e_wait_gone "$pid" 10
e2e_wait_exit 10
e2e_expect_status 137
e2e_expect_screen_lacks "cables and paper trays."

crlf=$'\r\n'
stars=**********************************
expected="$stars${crlf}DATE: 07/03/2024${crlf}TIME: 09:05${crlf}Mirdlek$crlf$stars$crlf$crlf"
expected+="EXPERT> Ask me for a story.$crlf$crlf"
expected+="Question> tell me a story $crlf$crlf"
expected+="EXPERT> $story$crlf$crlf"
printf %s "$expected" >expected.log
e2e_expect_file_equals mirdlek.log expected.log

# The next run in the same folder appends after the killed run's entries.
E2E_FAKETIME='@2024-03-07 09:05:00 x20'
rm -f status
e2e_cleanup
e2e_kb 1 "Ask me for a story." "" "STORY" 1 "$story"
e2e_start
conv_ask bye
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
head -c "${#expected}" mirdlek.log | cmp -s - expected.log || e2e_fail "the killed run's entries changed"
e2e_pass
