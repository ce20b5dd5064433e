#!/bin/bash
# mirdlek-kb on files far larger than a knowledge base is written by hand:
# each command takes time in proportion to the file, so a file of some
# hundred thousand lines is done in seconds. The limits below are many
# times what the commands need, and far less than a command that compares
# every line with every other one takes.
. "$(dirname "$0")/lib.sh"
: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"

e2e_setup tools_large_files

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
within 5 explain explain samples.dat
[[ $(sed -n 400002p explain.out) == "400002: sample question of topic 1"* ]] ||
  e2e_fail "explain: $(sed -n 400002p explain.out)"

# Memory in proportion to the file: 20 MB of empty lines, most of them after
# the 800th topic and never read by the program, and 20 MB of comment lines,
# each within an address space of 400 MB.
head -c 20000000 /dev/zero | tr '\0' '\n' >empty.dat
yes ';' | head -c 20000000 >comments.dat
for file in empty comments; do
  for command in check explain graph; do
    (ulimit -v 400000 && within 30 "$command" "$command" "$file.dat") ||
      [[ $command == check ]] || e2e_fail "$command $file.dat: $(cat "$command.err")"
    grep -q 'out of memory' "$command.err" && e2e_fail "$command $file.dat ran out of memory"
  done
done
[[ $(tail -n 1 explain.out) == "10000000: comment"* ]] || e2e_fail "explain: $(tail -n 1 explain.out)"

# The same for 20 MB of sample-question lines, each within the same address
# space and 30 s: 6.7 million ";?" lines before a topic's keyword, among its
# attribute lines, and outside any topic (one finding for them all).
samples_of() { yes ';?' | head -n 6666667; }
{ printf '0\n\n'; samples_of; printf 'PRINTER\n1\nIs it on?\n'; } >in_place.dat
{ printf '0\n\nPRINTER\n'; samples_of; printf '1\nIs it on?\n'; } >attributes.dat
{ printf '0\n'; samples_of; printf '\nPRINTER\n1\nIs it on?\n'; } >stray.dat
for file in in_place attributes stray; do
  for command in check explain graph; do
    (ulimit -v 400000 && within 30 "$command" "$command" "$file.dat") ||
      [[ $command == check ]] || e2e_fail "$command $file.dat: $(cat "$command.err")"
    grep -q 'out of memory' "$command.err" && e2e_fail "$command $file.dat ran out of memory"
  done
  role=$([[ $file == stray ]] && echo comment || echo "sample question of topic 1")
  [[ $(sed -n 6666668p explain.out) == "6666668: $role "*"| ;?" ]] ||
    e2e_fail "explain $file.dat: $(sed -n 6666668p explain.out)"
done
grep -q '^stray.dat:2: warning: sample question ";?" and the 6666666 after it up to line 6666668 stand outside a topic' check.out ||
  e2e_fail "check stray.dat: $(head -c 2000 check.out)"

# A graph with far more edges than dot can lay out in reasonable time: 800
# topics, each eligible after every reply of every other. It is not handed
# to dot.
{
  printf '1\nA greeting\n'
  for ((topic = 0; topic < 800; topic++)); do printf 'A\nK%d\n2\nA reply\nA second one\n' "$topic"; done
} >dense.dat
status=0
within 10 svg graph --svg dense.dat || status=$?
((status == 2)) || e2e_fail "graph --svg of a dense graph: exit status $status"
grep -q '^mirdlek-kb: the graph has [0-9]* edges, more than dot can lay out' svg.err || e2e_fail "graph --svg says: $(cat svg.err)"
within 10 graph graph dense.dat || e2e_fail "graph of a dense graph: $(cat graph.err)"

e2e_pass
