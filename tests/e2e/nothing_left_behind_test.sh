#!/usr/bin/env bash
# The check that runs after the end-to-end tests finds what a test left
# behind under its WORK_ROOT, a tmux server with its pane and the socket,
# reports it and ends it; a second check then finds nothing. What other
# WORK_ROOTs are running is none of its business.
. "$(dirname "$0")/lib.sh"
check=$(dirname "$0")/nothing_left_behind.sh

e2e_setup nothing_left_behind
planted=$E2E_DIR/root
socket=$(e2e_socket_prefix "$planted")planted
stray() { env WORK_ROOT="$planted" tmux -L "$socket" -f /dev/null "$@"; }
remove_planted() {
  stray kill-server 2>/dev/null
  rm -f "$(e2e_socket_dir)/$socket"
}
e2e_on_exit remove_planted
stray new-session -d -s main "sleep 300" || e2e_fail "tmux could not start"
stray_pids=$(stray list-panes -a -F '#{pane_pid}')

status=0
bash "$check" "$planted" >report.txt || status=$?
((status == 1)) || e2e_fail "the check ended with status $status: $(cat report.txt)"
grep -qF "sleep 300" report.txt || e2e_fail "the report lacks the pane's process: $(cat report.txt)"
grep -qF "tmux" report.txt || e2e_fail "the report lacks the tmux server: $(cat report.txt)"
grep -qF "$(e2e_socket_dir)/$socket" report.txt || e2e_fail "the report lacks the socket: $(cat report.txt)"
for pid in $stray_pids; do
  e2e_wait_gone "$pid" 5
done
[[ ! -e $(e2e_socket_dir)/$socket ]] || e2e_fail "the socket is still there"
bash "$check" "$planted" >report.txt || e2e_fail "a second check still finds: $(cat report.txt)"
bash "$check" "$E2E_DIR/elsewhere" >report.txt || e2e_fail "another root's check found: $(cat report.txt)"
e2e_pass
