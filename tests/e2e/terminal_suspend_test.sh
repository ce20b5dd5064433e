#!/usr/bin/env bash
# Ctrl-Z hands the terminal back to the shell; fg brings the program back
# with its screen redrawn as it was and the half-typed question intact. So
# it does under a wrapper shell (as make run starts it), where the wrapper
# stops at once and the shell takes the terminal back before the program
# has handed it over: on one CPU, again and again.
. "$(dirname "$0")/lib.sh"

# Completes the half-typed "hel" to "hello", asks it, says bye, and expects a
# clean ending and the whole question in the log (else fails with MESSAGE).
finish_hello() {
  e2e_type "lo"
  e2e_keys Enter
  e2e_wait_for "EXPERT> Tell me more." 20
  e2e_wait_for "Question?" 20
  e2e_type "bye"
  e2e_keys Enter
  e2e_shell_expect_clean_exit
  grep -qF "Question> hello " mirdlek.log || e2e_fail "$1"
}

e2e_setup terminal_suspend
e2e_kb 1 "Hello there." NOMATCH 1 "Tell me more."
e2e_start_shell
e2e_shell_run
e2e_wait_for "Question?" 20
e2e_type "hel"
e2e_wait_for "Question? hel"
e2e_suspend_and_resume
e2e_wait_for "Korvath On-Line Ansobel Beta Test Version 0.1" 10
sleep 0.5
e2e_expect_screen_lacks "Stopped"
e2e_expect_screen_lacks "shell-is-back"
e2e_expect_screen_contains "Question? hel"
[[ $(e2e_screen | sed -n 1p | sed 's/ *$//') == "Korvath On-Line Ansobel Beta Test Version 0.1" ]] ||
  e2e_fail "the banner is not back on the first row"
finish_hello "the question typed across the stop is not in the log"
e2e_cleanup

e2e_setup terminal_suspend_wrapped
e2e_kb 1 "Hello there." NOMATCH 1 "Tell me more."
e2e_start_shell
e2e_shell_run "taskset -c 0 sh -c $(printf %q "$(e2e_direct_command); true")"
e2e_wait_for "Question?" 20
typed=""
for letter in h e l; do
  e2e_type "$letter"
  typed+=$letter
  e2e_wait_for "Question? $typed"
  e2e_keys C-z
  e2e_wait_for "Stopped" 10
  e2e_keys C-l
  sleep 0.2
  e2e_type "fg"
  e2e_keys Enter
  e2e_wait_for "Korvath On-Line Ansobel Beta Test Version 0.1" 10
  e2e_wait_for "Question? $typed" 10
  [[ $(ps -o stat= -p "$(e2e_pid)") != T* ]] || e2e_fail "the program is still stopped after fg"
  e2e_expect_screen_lacks "Stopped"
done
# Continued in the background, it leaves the terminal to the shell until fg.
e2e_keys C-z
e2e_wait_for "Stopped" 10
e2e_keys C-l
e2e_type "bg; echo shell-is-back"
e2e_keys Enter
e2e_wait_for "shell-is-back" 10
sleep 0.5
e2e_expect_screen_lacks "Korvath"
e2e_type "fg"
e2e_keys Enter
e2e_wait_for "Korvath On-Line Ansobel Beta Test Version 0.1" 10
e2e_wait_for "Question? $typed" 10
finish_hello "the question typed across the stops is not in the log"
e2e_pass
