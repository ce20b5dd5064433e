#!/usr/bin/env bash
# Hostile files around the program: a folder it may not write to (the run
# goes on, warned, and leaves the folder as it was), a knowledge base it may
# not read (the start-up error, status 0, no log), and a knowledge base that
# is emptied and replaced while runs are loading it (every run ends with
# status 0 and a log of whole entries).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)

# Root may write anywhere, so as root the program runs as nobody. Its copy
# and its folders live in a temporary folder that nobody can reach, whatever
# the permissions of the folders above the build.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirdlek-files.XXXXXX")
chmod 755 "$scratch"
# The program is ended first, so that nothing writes into the folder as it goes.
remove_scratch() {
  e2e_cleanup
  chmod -R u+rwx "$scratch"
  rm -rf "$scratch"
}
e2e_on_exit remove_scratch
cp "$MIRDLEK" "$scratch/mirdlek"
as_user=()
if (($(id -u) == 0)); then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi

# Runs the program in FOLDER (under the scratch folder) in the terminal.
start_in() {
  e2e_write_runner bash -c 'cd "$1" && shift && exec "$@"' _ "$1" "${as_user[@]}" \
    faketime -f "$E2E_FAKETIME" "$scratch/mirdlek"
  e2e_open_pane 80 25 "bash $(printf %q "$E2E_DIR/run.sh")"
}

listing() { ls -la --time-style=full-iso "$1"; }

e2e_setup reliability_read_only
folder=$scratch/read_only
mkdir "$folder"
cp "$FIXTURES/farewell.dat" "$folder/mirdlek.dat"
chmod 444 "$folder/mirdlek.dat"
chmod 555 "$folder"
listing "$folder" >before
start_in "$folder"
conv_wait_prompt
[[ $(conv_row 5) == "Warning: unable to open mirdlek.log; this conversation is not logged." ]] ||
  e2e_fail "row 5: $(conv_row 5)"
conv_answer "hello there" "Not a farewell: one."
conv_answer "and again" "Not a farewell: two."
conv_last_question quit
e2e_expect_stty_restored
listing "$folder" >after
e2e_expect_file_equals after before
e2e_cleanup

e2e_setup reliability_unreadable
folder=$scratch/unreadable
mkdir "$folder"
chmod 777 "$folder"
cp "$FIXTURES/farewell.dat" "$folder/mirdlek.dat"
chmod 000 "$folder/mirdlek.dat"
start_in "$folder"
e2e_wait_exit 20
e2e_expect_status 0
[[ $(conv_row 3) == "Error: Unable to open mirdlek.dat" ]] || e2e_fail "row 3: $(conv_row 3)"
[[ ! -e $folder/mirdlek.log ]] || e2e_fail "a log was created without a readable knowledge base"
e2e_expect_stty_restored
e2e_cleanup

# A knowledge base of some 30 MB, most of it one no-match block, takes long
# enough to load for the file to be emptied or replaced in the middle.
e2e_setup reliability_replaced
long_line=$(printf 'x%.0s' {1..900})
{
  printf '1\nHi.\nNOMATCH\n32767\n'
  yes "$long_line" | head -n 32767
} >big.dat
printf '1\nSmall.\n' >small.dat
(
  while :; do
    cp big.dat mirdlek.dat
    : >mirdlek.dat
    cp big.dat mirdlek.dat
    cp small.dat next.dat && mv next.dat mirdlek.dat
  done
) &
changer=$!
for run in 1 2 3 4 5 6 7 8 9 10; do
  status=0
  printf 'bye\n' | TZ=UTC timeout 60 faketime -f "$E2E_FAKETIME" "$MIRDLEK" >"transcript.$run" || status=$?
  ((status == 0)) || { kill "$changer"; e2e_fail "run $run ended with status $status"; }
done
kill "$changer"
wait "$changer" 2>/dev/null
# Each run either found no file, or greeted and said farewell: its header,
# then whole entries only.
[[ $(grep -c $'\r$' mirdlek.log) == $(wc -l <mirdlek.log) ]] || e2e_fail "a line of the log lacks its carriage return"
headers=$(grep -c '^Mirdlek' mirdlek.log)
farewells=$(grep -c '^EXPERT> Thankyou for using the Korvath Ansobel.' mirdlek.log)
((headers > 0 && headers == farewells)) || e2e_fail "$headers headers but $farewells farewells in the log"
[[ $(tail -c 8 mirdlek.log | od -An -c | tr -d ' \n') == '\r\n\r\n\r\n\r\n' ]] || e2e_fail "the log ends mid-entry"
e2e_pass
