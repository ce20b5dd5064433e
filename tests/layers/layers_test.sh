#!/bin/bash
# The layer check passes on the source tree, and fails, naming the file and
# line, on small trees that each break the order once.
set -uo pipefail
check=${SOURCE_DIR:?}/scripts/check-layers
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# tree NAME FILE INCLUDE...: a tree under $scratch/NAME holding FILE with the includes.
tree() {
  local dir=$scratch/$1 file=$2
  shift 2
  mkdir -p "$dir/src/console" "$(dirname "$dir/$file")"
  : >"$dir/$file"
  for include in "$@"; do printf '#include "%s"\n' "$include" >>"$dir/$file"; done
  echo "$dir"
}

"$check" "$SOURCE_DIR" >"$scratch/real.out" || fail "the source tree breaks the layer order: $(cat "$scratch/real.out")"

while IFS='|' read -r name file include expected; do
  dir=$(tree "$name" "$file" "console/screen.h" "$include")
  if out=$("$check" "$dir" 2>&1); then
    fail "$name: passed"
  elif [[ $out != *"$expected"* ]]; then
    fail "$name: said \"$out\", not \"$expected\""
  fi
done <<'CASES'
reply on the engine|src/reply/delivery.cpp|conversation/progress.h|src/reply/delivery.cpp:2: the reply layer includes "conversation/progress.h" of the conversation layer
input on the engine|src/input/line_editor.h|conversation/progress.h|line_editor.h:2: the input layer includes "conversation/progress.h"
the engine on the terminal|src/conversation/run.cpp|terminal/terminal_backend.h|run.cpp:2: the conversation layer includes "terminal/terminal_backend.h"
the console on the terminal|src/console/console.cpp|terminal/terminal_caps.h|console.cpp:2: the console layer includes "terminal/terminal_caps.h"
knowledge on input|src/knowledge/loader.cpp|input/normalise.h|loader.cpp:2: the knowledge layer includes "input/normalise.h"
a header named without its layer|src/reply/expand.cpp|tokens.h|expand.cpp:2: "tokens.h" names no layer
a folder that is no layer|src/extra/thing.cpp|console/ascii.h|src/extra/: a folder of src/ that is no layer
the engine on the working folder|src/conversation/run.cpp|workdir/log_file.h|run.cpp:2: the conversation layer includes "workdir/log_file.h"
the working folder on the terminal|src/workdir/log_file.cpp|terminal/terminal_mode.h|log_file.cpp:2: the workdir layer includes "terminal/terminal_mode.h"
CASES

# The engine does no file I/O: the system headers for it are refused there.
for header in fcntl.h unistd.h; do
  dir=$(tree "io-$header" src/conversation/log.cpp console/ascii.h)
  printf '#include <%s>\n' "$header" >>"$dir/src/conversation/log.cpp"
  if out=$("$check" "$dir" 2>&1); then
    fail "<$header> in the engine: passed"
  elif [[ $out != *"log.cpp:2: the conversation layer includes <$header>"* ]]; then
    fail "<$header> in the engine: said \"$out\""
  fi
done
dir=$(tree fopen src/conversation/log.cpp console/ascii.h)
echo 'void f() { std::fopen("x", "r"); }' >>"$dir/src/conversation/log.cpp"
"$check" "$dir" >/dev/null 2>&1 && fail "fopen in the engine: passed"

dir=$(tree fine src/conversation/run.cpp reply/expand.h input/normalise.h knowledge/tables.h)
mkdir -p "$dir/src/workdir"
printf '#include "%s"\n' conversation/run.h knowledge/loader.h >"$dir/src/workdir/log_file.cpp"
"$check" "$dir" >/dev/null || fail "a tree in order was refused: $("$check" "$dir")"

[[ $failures == 0 ]] && echo "PASS layers"
exit $((failures > 0))
