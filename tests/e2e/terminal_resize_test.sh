#!/usr/bin/env bash
# A resize in the middle of a reply redraws for the new size at once, and
# after a resize back the screen is the same as in a run never resized.
# A terminal shorter than the screen shows the rows around the cursor; once
# it grows again it shows the whole screen, nothing else, at every size.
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
e2e_cleanup

# Replies of two lines each, so that four questions take the prompt to the
# bottom row and the screen scrolls; the fifth is long enough to resize in.
reply() { printf 'Reply %s. This reply takes up two lines of the screen so that a few of them fill it %s.' "$1" "$1"; }
long_reply="$(reply five) And then it goes on for a good while longer, letter after letter, so that \
the terminal can be resized more than once while it is still being typed out on the bottom row."
write_scrolling_kb() {
  e2e_kb 1 "Hello there." NOMATCH 6 "$(reply one)" "$(reply two)" "$(reply three)" "$(reply four)" \
    "$long_reply" "$(reply six)"
}

# Waits until the reply holding TEXT is typed out and the next prompt is on
# the terminal's last row.
wait_for_prompt_after() {
  local deadline=$((SECONDS + 30))
  until e2e_screen | grep -qF -- "$1" &&
    [[ $(e2e_screen | sed 's/ *$//' | grep -v '^$' | tail -n 1) == "Question?" ]]; do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for the prompt after: $1"
    sleep 0.1
  done
  sleep 0.2
}

ask() {
  e2e_type "$1"
  e2e_keys Enter
}

# The first 80 columns of the first 25 rows equal WANTED, and every other
# cell of the terminal is blank.
expect_whole_screen() {
  local shown
  shown=$(e2e_screen)
  [[ $(head -n 25 <<<"$shown") == "$1" ]] || {
    diff <(echo "$1") <(head -n 25 <<<"$shown") >&2
    e2e_fail "$2: the terminal does not show the screen"
  }
  [[ -z $(tail -n +26 <<<"$shown" | tr -d ' \n') ]] || e2e_fail "$2: rows below the screen are not blank"
  ! grep -q '^.\{81\}' <<<"$shown" || e2e_fail "$2: columns right of the screen are not blank"
}

e2e_setup terminal_resize_grow_reference
write_scrolling_kb
e2e_start
wait_for_prompt_after "Hello there."
for n in one two three four; do
  ask "question $n"
  wait_for_prompt_after "Reply $n."
done
e2e_expect_screen_lacks "Korvath"
at_bottom=$(e2e_screen)
ask "question five"
wait_for_prompt_after "on the bottom row."
after_long_reply=$(e2e_screen)
e2e_cleanup

e2e_setup terminal_resize_grow
write_scrolling_kb
e2e_start 80 24
wait_for_prompt_after "Hello there."
for n in one two three four; do
  ask "question $n"
  wait_for_prompt_after "Reply $n."
done
[[ $(e2e_screen | sed -n 24p | sed 's/ *$//') == "Question?" ]] || e2e_fail "the prompt is not on the last row"
steps=("120 40" "80 24" "80 25" "60 20" "80 25" "20 5" "1 1" "80 25")
for step in "${steps[@]}"; do
  read -r cols rows <<<"$step"
  e2e_resize "$cols" "$rows"
  sleep 0.3
  if ((rows >= 25)); then expect_whole_screen "$at_bottom" "at the bottom row, grown to ${cols}x$rows"; fi
done
e2e_resize 80 24
sleep 0.3
ask "question five"
e2e_wait_for "Reply five." 20
e2e_resize 120 40
sleep 0.2
e2e_resize 80 24
sleep 0.2
e2e_resize 80 25
wait_for_prompt_after "on the bottom row."
expect_whole_screen "$after_long_reply" "mid-reply"
e2e_resize 120 40
sleep 0.3
expect_whole_screen "$after_long_reply" "after the reply, grown to 120x40"
ask "bye"
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stty_restored
e2e_pass
