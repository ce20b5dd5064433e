#!/usr/bin/env bash
# make run, typed in a shell on a fresh build folder: it builds the program
# and nothing else, starts it on the example, and Ctrl-C ends it with status
# 0 and no word from make. Ctrl-Z stops the whole make run and hands the
# terminal back to the shell; fg brings the program back where it was.
. "$(dirname "$0")/lib.sh"

e2e_setup make_run
# A make of its own, not a job of the make that may be running the tests.
make_run="env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C $(printf %q "$SOURCE_DIR") --no-print-directory run BUILD=$(printf %q "$E2E_DIR/build") JOBS=2"
e2e_start_shell 80 25
e2e_type "clear; ($make_run; echo \"status=\$?\")"
e2e_keys Enter
e2e_wait_for "HELP DESK" 240
shopt -s nullglob
tests_built=("$E2E_DIR"/build/tests/*_tests)
((${#tests_built[@]} == 0)) || e2e_fail "make run built the tests: ${tests_built[*]##*/}"
e2e_keys C-c
e2e_wait_for "status=" 20
e2e_expect_screen_contains "status=0"
e2e_expect_screen_lacks "Interrupt"

e2e_type "clear; ($make_run; echo \"status=\$?\")"
e2e_keys Enter
e2e_wait_for "HELP DESK" 60
e2e_suspend_and_resume
e2e_wait_for "Korvath On-Line Ansobel Beta Test Version 0.1" 10
e2e_wait_for "Question?" 60
e2e_expect_screen_lacks "shell-is-back"
e2e_type "bye"
e2e_keys Enter
e2e_wait_for "status=" 30
e2e_expect_screen_contains "status=0"
grep -qF "EXPERT> Thankyou for using the Korvath Ansobel." "$E2E_DIR/build/run/mirdlek.log" ||
  e2e_fail "the farewell is not in the log of the run folder"
e2e_pass
