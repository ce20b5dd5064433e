#!/usr/bin/env bash
# A resize in the middle of a reply redraws for the new size at once, and
# after a resize back the screen is the same as in a run never resized.
. "$(dirname "$0")/lib.sh"

greeting="Hello there. This greeting is long so that the terminal can be resized while it is typed \
out, one letter after another, with a short wait after each letter and now and then a pause."

# Final screen of an undisturbed run, for comparison.
e2e_setup terminal_resize_reference
e2e_kb 1 "$greeting"
e2e_start
e2e_wait_for "Question?" 30
sleep 0.3
reference=$(e2e_screen)
e2e_cleanup

e2e_setup terminal_resize
e2e_kb 1 "$greeting"
e2e_start
e2e_wait_for "Hello there. This" 20
e2e_resize 100 30
sleep 0.3
[[ $(e2e_screen | sed -n 1p | sed 's/ *$//') == "Korvath On-Line Ansobel Beta Test Version 0.1" ]] ||
  e2e_fail "after growing, the banner is not on the first row"
e2e_expect_screen_contains "Hello there. This"
e2e_resize 80 25
e2e_wait_for "Question?" 30
sleep 0.3
[[ $(e2e_screen) == "$reference" ]] || {
  diff <(echo "$reference") <(e2e_screen) >&2
  e2e_fail "the screen after the resizes differs from an undisturbed run"
}
e2e_type "bye"
e2e_keys Enter
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_pass
