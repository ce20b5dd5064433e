#!/usr/bin/env bash
# A knowledge base that takes seconds to load: some 400 million comment
# lines, which the loader passes over. "Reading data. Please wait...." is on
# the screen while it loads, and Ctrl-C or SIGTERM in the middle of the load
# ends the run at once, with status 0 and the terminal as it was.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

# The long knowledge base is written once; the second run takes a link.
long_kb=
for ending in C-c TERM; do
  e2e_setup "startup_long_load_$ending"
  if [[ -z $long_kb ]]; then
    { printf '1\nHello.\n'; yes ';' | head -c 800000000; } >mirdlek.dat
    long_kb=$E2E_DIR/mirdlek.dat
  else
    ln "$long_kb" mirdlek.dat
  fi
  e2e_start_direct
  e2e_wait_for "Reading data. Please wait...." 3
  e2e_expect_screen_lacks "Korvath"
  started=$SECONDS
  if [[ $ending == TERM ]]; then kill -TERM "$(e2e_pid)"; else e2e_keys C-c; fi
  e2e_wait_exit 10
  ((SECONDS - started <= 1)) || e2e_fail "$ending took $((SECONDS - started)) s to end the load"
  e2e_expect_status 0
  e2e_expect_screen_lacks "Korvath"
  e2e_expect_stty_restored
  e2e_cleanup
done
e2e_pass
