# Shared helpers for the end-to-end tests: each test runs the built program
# in a real terminal, a detached tmux session on a private socket, types into
# it and reads the screen back.
#
# Source it from a test script:   . "$(dirname "$0")/lib.sh"
# Environment (set by CTest):     MIRDLEK (the program), SOURCE_DIR, WORK_ROOT.
#
#   e2e_setup NAME            fresh work dir $E2E_DIR (= $WORK_ROOT/NAME), private
#                             tmux socket, cleanup on exit; cd's into $E2E_DIR
#   e2e_cleanup               ends the terminal and everything started in it,
#                             and removes the socket (the work dir stays)
#   e2e_finish                e2e_cleanup, then background jobs end and the work
#                             dirs go (E2E_KEEP=1 keeps them); runs on exit, also
#                             after a failure, Ctrl-C, SIGTERM or SIGHUP
#   e2e_on_exit CMD...        e2e_finish runs CMD first, before the terminal
#                             ends (commands run in the order given; e2e_setup
#                             keeps them)
#   e2e_kb LINE...            writes the lines as mirdlek.dat in the work dir
#   e2e_start [COLS ROWS]     runs $MIRDLEK in the work dir (80x25 by default) with
#                             faketime's variables for "$E2E_FAKETIME" in its
#                             environment; on exit the pane stays, and the files
#                             stty.before, stty.after and status appear
#   e2e_start_direct [COLS ROWS]
#                             the same, but faketime's variables are put in the
#                             program's environment (no wrapper process), so a
#                             signal reaches the program itself; e2e_pid gives its pid
#   e2e_start_shell [COLS ROWS]
#                             an interactive bash with job control in the pane (for
#                             Ctrl-Z and fg); then e2e_shell_run [COMMAND-LINE]
#                             starts the program as e2e_start_direct does (or a
#                             command line of one's own that writes the pid file),
#                             and e2e_shell_record_exit, typed once the program
#                             has ended, writes status/stty.after
#   e2e_suspend_and_resume    Ctrl-Z, the shell answers a command, then fg
#   e2e_pid                   pid of the program started by e2e_start_direct/e2e_shell_run
#   e2e_keys KEY...           tmux send-keys (key names: Enter, C-c, Left, ...)
#   e2e_type TEXT             literal text (send-keys -l)
#   e2e_screen                the screen as text (capture-pane -p)
#   e2e_resize COLS ROWS      resizes the terminal
#   e2e_kill_pane             closes the terminal (the program gets SIGHUP)
#   e2e_wait_for TEXT [SECS]  waits until the screen shows TEXT (fails after SECS, 10)
#   e2e_wait_exit [SECS]      waits until the program has ended (the status file exists)
#   e2e_wait_gone PID [SECS]  waits until a process has ended
#   e2e_fail MSG              prints MSG and the screen, exits 1
#   e2e_expect_screen_contains TEXT / e2e_expect_screen_lacks TEXT
#   e2e_expect_status N       the program's exit status
#   e2e_expect_stty_restored  terminal settings after the run equal those before it
#   e2e_expect_clean_exit [SECS]
#                             the program ends (within SECS, 10) with status 0 and
#                             the terminal settings restored
#   e2e_shell_expect_clean_exit
#                             the same for a program e2e_shell_run started
#   e2e_expect_file_equals FILE EXPECTED_FILE
#   e2e_pass                  prints PASS NAME, exits 0
#
# Lower-level pieces, for a test that needs its own command line:
#   e2e_tmux ARGS...          tmux on the test's private socket
#   e2e_write_runner CMD...   writes run.sh as e2e_start does, for CMD
#   e2e_open_pane COLS ROWS SHELL-COMMAND
#                             opens the session "main" running SHELL-COMMAND
#   e2e_wait_file NAME [SECS] waits until the work dir holds a non-empty NAME
#   e2e_runner_wait           the last line for a runner of one's own: keeps the
#                             pane open until the terminal closes
#   e2e_socket_prefix ROOT, e2e_socket_dir
#                             where the tmux sockets of ROOT's tests are
#   e2e_faketime_env          faketime's variables, one NAME=VALUE a line
#
# Times given to the waits are real seconds; the program's clock runs twenty
# times faster than that under faketime.

E2E_FAKETIME='@2024-03-07 09:05:00 x20'

# Every process a test starts carries WORK_ROOT in its environment, which is
# how a check after the tests finds any that was left behind.
E2E_DIRS=()
E2E_SESSIONS=()
E2E_ON_EXIT=()

e2e_setup() {
  E2E_NAME=$1
  : "${MIRDLEK:?MIRDLEK must name the built program}"
  : "${WORK_ROOT:=${TMPDIR:-/tmp}/mirdlek-e2e}"
  export WORK_ROOT
  e2e_cleanup
  E2E_DIR=$WORK_ROOT/$E2E_NAME
  E2E_SOCKET=$(e2e_socket_prefix "$WORK_ROOT")$E2E_NAME-$$
  rm -rf "$E2E_DIR"
  mkdir -p "$E2E_DIR"
  E2E_DIRS+=("$E2E_DIR")
  trap e2e_finish EXIT
  # A signal ends the test through its exit trap, which cleans up.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  cd "$E2E_DIR" || exit 1
  e2e_clear_stale_faketime
}

# The sockets of one WORK_ROOT's tests share a prefix, so that what a run
# left behind can be told from what tests of another build are using.
e2e_socket_prefix() { echo "mirdlek-e2e-$(printf %s "$1" | cksum | cut -d' ' -f1)-"; }
e2e_socket_dir() { echo "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"; }

# The faketime wrapper keeps a semaphore and a shared-memory segment named
# after its pid in /dev/shm and removes them when it exits normally. One
# that was killed (a pane closed under it) leaves them behind, and a later
# wrapper that gets the same pid back refuses to start ("sem_open: File
# exists"). Remove those whose process is gone.
e2e_clear_stale_faketime() {
  local entry pid
  for entry in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [[ -e $entry ]] || continue
    pid=${entry##*_}
    kill -0 "$pid" 2>/dev/null || rm -f "$entry"
  done
}

# Each pane's command leads a session of its own, which holds everything
# started in that pane, whatever happened to the pane since.
e2e_note_panes() {
  local pane
  for pane in $(e2e_tmux list-panes -a -F '#{pane_pid}' 2>/dev/null); do
    [[ " ${E2E_SESSIONS[*]} " == *" $pane "* ]] || E2E_SESSIONS+=("$pane")
  done
}

# Ends every process of the given sessions: politely, then for good.
e2e_end_sessions() {
  (($# > 0)) || return 0
  local sessions=" $* " pid sid pids=() _
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    pids=()
    while read -r pid sid; do
      [[ $sessions == *" $sid "* ]] && pids+=("$pid")
    done < <(ps -e -o pid= -o sid=)
    ((${#pids[@]} > 0)) || return 0
    kill -TERM "${pids[@]}" 2>/dev/null
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null
  return 0
}

e2e_cleanup() {
  [[ -n ${E2E_SOCKET:-} ]] || return 0
  e2e_note_panes
  tmux -L "$E2E_SOCKET" -f /dev/null kill-server 2>/dev/null
  e2e_end_sessions "${E2E_SESSIONS[@]}"
  E2E_SESSIONS=()
  rm -f "$(e2e_socket_dir)/$E2E_SOCKET"
  e2e_clear_stale_faketime
  return 0
}

e2e_on_exit() { E2E_ON_EXIT+=("$(printf '%q ' "$@")"); }

e2e_finish() {
  local status=$? command
  for command in "${E2E_ON_EXIT[@]}"; do eval "$command"; done
  e2e_cleanup
  local jobs
  jobs=$(jobs -p)
  if [[ -n $jobs ]]; then
    kill $jobs 2>/dev/null
    wait 2>/dev/null
  fi
  cd / || true
  [[ ${E2E_KEEP:-} == 1 ]] || rm -rf "${E2E_DIRS[@]}"
  return "$status"
}

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_kb() { printf '%s\n' "$@" >"$E2E_DIR/mirdlek.dat"; }

# The variables faketime itself would set, for a program started without it.
e2e_faketime_env() {
  faketime -f "$E2E_FAKETIME" env | grep -E '^(LD_PRELOAD|FAKETIME[A-Z_]*|DYLD_[A-Z_]*)=' |
    grep -v '^FAKETIME_SHARED='
}

# Writes run.sh: records the terminal settings, runs COMMAND..., records the
# status, then keeps the pane open for capture.
e2e_write_runner() {
  {
    echo 'trap : HUP'
    echo 'export TZ=UTC'
    echo 'stty -g > stty.before'
    printf '%q ' "$@"
    echo
    echo 'echo $? > status.tmp'
    echo 'stty -g > stty.after 2>/dev/null'
    echo 'mv status.tmp status'
    e2e_runner_wait
  } >"$E2E_DIR/run.sh"
}

# The last line of a runner: it keeps the pane open for capture until the
# terminal closes, which ends the sleep, now the pane's leading process.
e2e_runner_wait() { echo 'exec sleep 600'; }

# Starts COMMAND... in a detached session of COLS x ROWS, the status line off
# before the pane exists so that the program sees the full size from the start.
e2e_open_pane() {
  local cols=$1 rows=$2
  shift 2
  e2e_tmux start-server \; set -g status off \; set -g history-limit 0 \; \
    new-session -d -s main -x "$cols" -y "$rows" -c "$E2E_DIR" "$@" ||
    e2e_fail "tmux could not start"
  e2e_note_panes
}

# The program runs with faketime's variables in its own environment rather
# than under the wrapper, so that closing the pane leaves nothing behind.
e2e_start() {
  local vars=()
  mapfile -t vars < <(e2e_faketime_env)
  e2e_write_runner env "${vars[@]}" "$MIRDLEK"
  e2e_open_pane "${1:-80}" "${2:-25}" "bash $(printf %q "$E2E_DIR/run.sh")"
}

# The program's command line with faketime's variables and a pid file.
e2e_direct_command() {
  local vars=()
  mapfile -t vars < <(e2e_faketime_env)
  printf '%q ' bash -c 'echo $$ > pid; exec env "$@"' _ TZ=UTC "${vars[@]}" "$MIRDLEK"
}

e2e_start_direct() {
  rm -f "$E2E_DIR/pid"
  local vars=()
  mapfile -t vars < <(e2e_faketime_env)
  e2e_write_runner bash -c 'echo $$ > pid; exec env "$@"' _ "${vars[@]}" "$MIRDLEK"
  e2e_open_pane "${1:-80}" "${2:-25}" "bash $(printf %q "$E2E_DIR/run.sh")"
  e2e_wait_file pid 10
}

e2e_start_shell() {
  e2e_open_pane "${1:-80}" "${2:-25}" "env PS1='$ ' bash --norc --noprofile -i"
  e2e_wait_for '$' 10
}

e2e_shell_run() {
  rm -f "$E2E_DIR/pid" "$E2E_DIR/status"
  e2e_type "stty -g > stty.before; clear; ${1:-$(e2e_direct_command)}"
  e2e_keys Enter
  e2e_wait_file pid 10
}

e2e_shell_record_exit() {
  e2e_type 'echo $? > status.tmp; stty -g > stty.after; mv status.tmp status'
  e2e_keys Enter
}

# Ctrl-Z stops the program, the shell answers, and fg brings the program back;
# the caller waits for the program's screen.
e2e_suspend_and_resume() {
  e2e_keys C-z
  e2e_wait_for "Stopped" 10
  e2e_type "echo shell-is-back"
  e2e_keys Enter
  e2e_wait_for "shell-is-back" 10
  e2e_type "fg"
  e2e_keys Enter
}

e2e_pid() { cat "$E2E_DIR/pid"; }

e2e_keys() { e2e_tmux send-keys -t main "$@"; }
e2e_type() { e2e_tmux send-keys -t main -l -- "$1"; }
e2e_screen() { e2e_tmux capture-pane -p -t main; }
e2e_resize() { e2e_tmux resize-window -t main -x "$1" -y "$2"; }
e2e_kill_pane() { e2e_tmux kill-pane -t main; }

e2e_wait_for() {
  local text=$1 deadline=$((SECONDS + ${2:-10}))
  until e2e_screen 2>/dev/null | grep -qF -- "$text"; do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for: $text"
    sleep 0.1
  done
}

e2e_wait_file() {
  local deadline=$((SECONDS + ${2:-10}))
  until [[ -s $E2E_DIR/$1 ]]; do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for the file $1"
    sleep 0.1
  done
}

e2e_wait_exit() { e2e_wait_file status "${1:-10}"; }

e2e_wait_gone() {
  local deadline=$((SECONDS + ${2:-10}))
  while kill -0 "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || e2e_fail "timed out waiting for process $1 to end"
    sleep 0.1
  done
}

e2e_fail() {
  echo "FAIL ${E2E_NAME:-e2e}: $*" >&2
  if e2e_tmux has-session -t main 2>/dev/null; then
    echo "--- screen:" >&2
    e2e_screen >&2
    echo "---" >&2
  fi
  exit 1
}

e2e_expect_screen_contains() {
  e2e_screen | grep -qF -- "$1" || e2e_fail "screen lacks: $1"
}

e2e_expect_screen_lacks() {
  if e2e_screen | grep -qF -- "$1"; then e2e_fail "screen shows: $1"; fi
}

e2e_expect_status() {
  local status
  status=$(cat "$E2E_DIR/status" 2>/dev/null)
  [[ $status == "$1" ]] || e2e_fail "exit status '$status', expected $1"
}

e2e_expect_stty_restored() {
  [[ -s $E2E_DIR/stty.before && -s $E2E_DIR/stty.after ]] || e2e_fail "stty files missing"
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
    e2e_fail "terminal settings changed: $(cat "$E2E_DIR/stty.before") -> $(cat "$E2E_DIR/stty.after")"
}

e2e_expect_clean_exit() {
  e2e_wait_exit "${1:-10}"
  e2e_expect_status 0
  e2e_expect_stty_restored
}

# The shell's line is typed only once the program has ended, since a program
# may throw away type-ahead as it ends.
e2e_shell_expect_clean_exit() {
  e2e_wait_gone "$(e2e_pid)" 20
  e2e_shell_record_exit
  e2e_expect_clean_exit 10
}

e2e_expect_file_equals() {
  cmp -s -- "$1" "$2" || {
    diff -- "$2" "$1" >&2
    e2e_fail "$1 differs from $2"
  }
}

e2e_pass() {
  echo "PASS $E2E_NAME"
  exit 0
}
