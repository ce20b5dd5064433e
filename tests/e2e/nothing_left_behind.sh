#!/usr/bin/env bash
# Fails when the end-to-end tests left anything behind in WORK_ROOT's name: a
# process still running (each one they start carries WORK_ROOT in its
# environment, tmux servers included) or a tmux socket of theirs. What it
# finds it lists, then ends and removes, so that the next run starts clean.
#
#   nothing_left_behind.sh WORK_ROOT
. "$(dirname "$0")/lib.sh"
root=${1:?usage: nothing_left_behind.sh WORK_ROOT}
unset WORK_ROOT  # so that what this script starts is never taken for a leftover

# Processes whose environment holds WORK_ROOT=root, this script aside.
leftover_processes() {
  grep -lzxF -- "WORK_ROOT=$root" /proc/[0-9]*/environ 2>/dev/null |
    awk -F/ -v self=$$ '$3 != self { print $3 }'
}

leftover_sockets() {
  local socket
  for socket in "$(e2e_socket_dir)/$(e2e_socket_prefix "$root")"*; do
    [[ -S $socket ]] && echo "$socket"
  done
}

# A process in the middle of ending (a tmux server just told to stop) is
# given a moment.
processes=()
for _ in 1 2 3 4 5 6 7 8 9 10; do
  mapfile -t processes < <(leftover_processes)
  ((${#processes[@]} == 0)) && break
  sleep 0.3
done
mapfile -t sockets < <(leftover_sockets)
((${#processes[@]} + ${#sockets[@]} == 0)) && exit 0

if ((${#processes[@]} > 0)); then
  echo "FAIL: ${#processes[@]} processes of the end-to-end tests are still running:"
  ps -o pid,ppid,etime,args -p "$(IFS=,; echo "${processes[*]}")"
  kill -TERM "${processes[@]}" 2>/dev/null
  sleep 1
  kill -KILL "${processes[@]}" 2>/dev/null
fi
if ((${#sockets[@]} > 0)); then
  echo "FAIL: ${#sockets[@]} tmux sockets of the end-to-end tests are left:"
  printf '  %s\n' "${sockets[@]}"
  rm -f "${sockets[@]}"
fi
exit 1
