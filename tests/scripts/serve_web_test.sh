#!/usr/bin/env bash
# make web-serve's server: on a taken port it ends with status 1 and one
# sentence naming the port and WEB_PORT=, never a traceback; on a free port
# it serves the folder until stopped.
. "$(dirname "$0")/../e2e/lib.sh"
serve=$SOURCE_DIR/scripts/serve-web

e2e_setup serve_web
mkdir site
echo 'the page' >site/index.html
# A listener on a port the system picks stands for the program that holds it.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
open("port", "w").write(str(s.getsockname()[1])); time.sleep(120)' &
holder=$!
e2e_on_exit kill "$holder"
e2e_wait_file port 10
port=$(cat port)

status=0
"$serve" site "$port" >out.txt 2>err.txt || status=$?
((status == 1)) || e2e_fail "a taken port ended with status $status"
expected="Port $port on 127.0.0.1 is already in use; choose another with make web-serve WEB_PORT=$((port + 1)) (or any free port)."
[[ $(cat err.txt) == "$expected" ]] || e2e_fail "a taken port printed: $(cat out.txt err.txt)"

kill "$holder"
wait "$holder" 2>/dev/null || true
"$serve" site "$port" >served.txt 2>&1 &
server=$!
e2e_on_exit kill "$server"
page=
for _ in $(seq 50); do
  page=$(python3 -c 'import sys, urllib.request
print(urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/").read().decode(), end="")' "$port" 2>/dev/null) && break
  sleep 0.1
done
[[ $page == 'the page' ]] || e2e_fail "the free port did not serve the folder: $(cat served.txt)"
grep -qF "Serving site at http://127.0.0.1:$port/" served.txt || e2e_fail "the server did not say where: $(cat served.txt)"
e2e_pass
