#!/bin/bash
# mirdlek-kb given something that is not a knowledge-base file: a FIFO that
# nobody writes to, a folder, a device that never ends. Each is refused at
# once, with the reason and exit status 2, before anything is read.
. "$(dirname "$0")/lib.sh"
: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"

e2e_setup tools_hostile_files
mkfifo fifo.dat
mkdir folder.dat
ln -s /dev/zero zero.dat
ln -s /dev/null null.dat

expect_refused() {
  local command=$1 file=$2 reason=$3 status=0
  timeout 10 "$MIRDLEK_KB" "$command" "$file" >out.txt 2>err.txt </dev/null || status=$?
  ((status != 124)) || e2e_fail "$command $file hangs"
  ((status == 2)) || e2e_fail "$command $file: exit status $status, expected 2"
  [[ $(cat err.txt) == "mirdlek-kb: $file is not a regular file: $reason" ]] ||
    e2e_fail "$command $file says: $(cat err.txt)"
  [[ ! -s out.txt ]] || e2e_fail "$command $file printed: $(head -c 200 out.txt)"
}

for command in check explain trace graph; do
  expect_refused "$command" fifo.dat "it is a FIFO"
  expect_refused "$command" folder.dat "it is a folder"
  expect_refused "$command" zero.dat "it is a device"
  expect_refused "$command" null.dat "it is a device"
done
e2e_pass
