#!/usr/bin/env bash
# The terminal is handed back as it was found: the same settings (stty -g)
# after a run, the last screen left in place, and keys typed for the run
# but never read by it thrown away rather than left for the shell. Control
# bytes in the knowledge base show as their glyphs and never act on the
# terminal.
. "$(dirname "$0")/lib.sh"

e2e_setup terminal_modes
e2e_kb 1 "Hello there."
e2e_start
e2e_wait_for "Question?" 20
e2e_type "bye"
e2e_keys Enter
e2e_expect_clean_exit 20
e2e_expect_screen_contains "Korvath On-Line Ansobel Beta Test Version 0.1"
e2e_expect_screen_contains "Hello there."
e2e_expect_screen_contains "Question? bye"
e2e_cleanup

# A line pasted while the last reply is typed out never reaches the shell.
e2e_setup terminal_type_ahead
e2e_kb 1 "Goodbye. This last reply is long enough for a line to be pasted while it is typed \
out, one letter after another, before the conversation ends by itself. *BYE*"
e2e_start_shell
e2e_shell_run
e2e_wait_for "Goodbye. This" 20
e2e_type "touch leaked"
e2e_keys Enter
e2e_shell_expect_clean_exit
[[ ! -e leaked ]] || e2e_fail "the keys typed during the run reached the shell"
e2e_cleanup

# ESC [ 2 J would clear the screen, ESC ] 2 ; ... BEL set the title, SO switch
# to the line-drawing set, and byte 0x9b open a sequence on 8-bit terminals.
e2e_setup terminal_control_bytes
printf '1\nA\033[2J\033]2;pwned\007B\016C\001D\233E\177F\n' >mirdlek.dat
e2e_start
e2e_wait_for "Question?" 20
e2e_expect_screen_contains "Korvath On-Line Ansobel Beta Test Version 0.1"
e2e_expect_screen_contains "A←[2J←]2;pwnedB♫C☺D¢E⌂F"
title=$(e2e_tmux display -p -t main '#{pane_title}')
[[ $title != *pwned* ]] || e2e_fail "the knowledge base set the terminal title"
e2e_type "abc"
e2e_wait_for "Question? abc"
e2e_keys Enter
e2e_expect_clean_exit 20
e2e_pass
