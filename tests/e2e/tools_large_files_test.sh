#!/bin/bash
# mirdlek-kb on files far larger than a knowledge base is written by hand:
# each command takes time in proportion to the file, so a file of some
# hundred thousand lines is done in seconds. The limits below are many
# times what the commands need, and far less than a command that compares
# every line with every other one takes.
. "$(dirname "$0")/lib.sh"
: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"

e2e_setup tools_large_files
# The files are large: they go with the work folder, whatever the outcome.
remove_work() {
  e2e_cleanup
  cd / && rm -rf "$E2E_DIR"
}
trap remove_work EXIT

# Runs mirdlek-kb with ARGS..., its output to NAME.out, within SECS seconds.
within() {
  local secs=$1 name=$2
  shift 2
  timeout "$secs" "$MIRDLEK_KB" "$@" >"$name.out" 2>"$name.err"
  local status=$?
  ((status != 124)) || e2e_fail "mirdlek-kb $* took more than $secs s"
  return "$status"
}

# One topic with 400,000 sample questions before its keyword.
{
  printf '0\n\n'
  seq 400000 | sed 's/^/;? the printer number /'
  printf 'PRINTER\n1\nIs it on?\n'
} >samples.dat
within 5 check check samples.dat
grep -q 'stands outside a topic' check.out && e2e_fail "a sample in its place was taken for a stray one"

e2e_pass
