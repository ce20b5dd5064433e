#!/usr/bin/env bash
# A terminal that stops taking output (here the tmux server is stopped, so
# nobody reads the pane) does not make the program deaf: SIGINT and SIGTERM
# still end the run at once, with the terminal's settings restored and the
# log whole.
. "$(dirname "$0")/lib.sh"

# Box-drawing glyphs are three bytes each on the terminal, so that every
# full redraw is large and a few of them fill what the terminal can hold.
greeting=""
for i in $(seq 0 479); do greeting+=$(printf "\\$(printf %o $((176 + i % 48)))"); done

server=""
continue_server() { [[ -z $server ]] || kill -CONT "$server" 2>/dev/null; }
# A stopped tmux server is continued before the cleanup kills it.
e2e_on_exit continue_server

for signal in INT TERM; do
  e2e_setup "terminal_blocked_output_$signal"
  printf '1\n%s\n' "$greeting" >mirdlek.dat
  e2e_start_direct
  e2e_wait_for "Question?" 20
  pid=$(e2e_pid)
  server=$(e2e_tmux display -p '#{pid}')
  kill -STOP "$server"
  # Each SIGWINCH redraws the whole screen, until the terminal takes no more.
  for _ in $(seq 1 150); do
    kill -WINCH "$pid"
    sleep 0.01
  done
  sleep 0.3
  kill -"$signal" "$pid"
  deadline=$((SECONDS + 5))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  ended=yes
  kill -0 "$pid" 2>/dev/null && ended=no
  continue_server
  server=""
  [[ $ended == yes ]] || e2e_fail "SIG$signal did not end the run while the terminal took no output"
  e2e_expect_clean_exit 10
  [[ $(tail -c 2 mirdlek.log | od -An -c | tr -d ' ') == '\r\n' ]] || e2e_fail "the log ends mid-line"
  e2e_cleanup
done
e2e_pass
