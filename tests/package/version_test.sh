#!/usr/bin/env bash
# One version, the project's, everywhere it is given: mirdlek-kb --version,
# the identification both programs carry, the man pages' title lines and the
# editor extension. The licence is MIT, in LICENSE and the README's SPDX line.
. "$(dirname "$0")/../e2e/lib.sh"
: "${MIRDLEK_VERSION:?MIRDLEK_VERSION must give the version of the project}"
: "${BINARY_DIR:?BINARY_DIR must name the build folder}"

e2e_setup version
output=$("$MIRDLEK_KB" --version) || e2e_fail "mirdlek-kb --version failed"
[[ $output == "mirdlek-kb $MIRDLEK_VERSION" ]] || e2e_fail "mirdlek-kb --version printed: $output"
output=$("$MIRDLEK_KB" check --version missing.dat) || e2e_fail "--version after a command failed"
[[ $output == "mirdlek-kb $MIRDLEK_VERSION" ]] || e2e_fail "--version after a command printed: $output"
"$MIRDLEK_KB" --help | grep -q -- '--version' || e2e_fail "--help does not list --version"

for program in "$MIRDLEK" "$MIRDLEK_KB"; do
  name=$(basename "$program")
  grep -qaF "$name $MIRDLEK_VERSION" "$program" || e2e_fail "$name does not carry \"$name $MIRDLEK_VERSION\""
done

for page in mirdlek.6 mirdlek-kb.1; do
  title=$(grep '^\.TH ' "$BINARY_DIR/doc/$page") || e2e_fail "no built man page $page"
  [[ $title == *"\"mirdlek $MIRDLEK_VERSION\""* ]] || e2e_fail "$page: $title"
done

grep -qE "\"version\": \"$MIRDLEK_VERSION\"" "$SOURCE_DIR/editors/vscode/package.json" ||
  e2e_fail "the editor extension's version is not $MIRDLEK_VERSION"

[[ $(head -n 1 "$SOURCE_DIR/LICENSE") == "MIT License" ]] || e2e_fail "LICENSE is not the MIT licence"
grep -qE '^Copyright \(c\) [0-9]{4}(-[0-9]{4})? The mirdlek developers$' "$SOURCE_DIR/LICENSE" ||
  e2e_fail "LICENSE lacks the copyright line"
grep -qF 'SPDX-License-Identifier: MIT' "$SOURCE_DIR/README.md" || e2e_fail "the README lacks the SPDX line"
e2e_pass
