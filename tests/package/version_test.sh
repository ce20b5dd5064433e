#!/usr/bin/env bash
# One version, the project's, everywhere it is given: mirdlek-kb --version,
# the identification both programs carry, the man pages' title lines, the
# newest entry of debian/changelog and the editor extension. One release
# date: the changelog entry's, in the man pages' title lines, and its year in
# the copyright lines of LICENSE and debian/copyright. The licence is MIT, in
# LICENSE, debian/copyright and the README's SPDX line.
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

changelog=$SOURCE_DIR/debian/changelog
[[ $(dpkg-parsechangelog -l "$changelog" -S Version) == "$MIRDLEK_VERSION" ]] ||
  e2e_fail "debian/changelog's newest entry is not version $MIRDLEK_VERSION"
released=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F) ||
  e2e_fail "debian/changelog's newest entry has no date"
for page in mirdlek.1 mirdlek-kb.1; do
  title=$(grep '^\.TH ' "$BINARY_DIR/doc/$page") || e2e_fail "no built man page $page"
  [[ $title == *"\"mirdlek $MIRDLEK_VERSION\""* ]] || e2e_fail "$page: $title"
  [[ $title == ".TH "*" 1 $released "* ]] || e2e_fail "$page is not dated $released in section 1: $title"
done
year=${released%%-*}
grep -qE "^Copyright \(c\) ([0-9]{4}-)?$year The mirdlek developers$" "$SOURCE_DIR/LICENSE" ||
  e2e_fail "LICENSE's copyright line does not end in the release year $year"
grep -qE "^Copyright: ([0-9]{4}-)?$year The mirdlek developers$" "$SOURCE_DIR/debian/copyright" ||
  e2e_fail "debian/copyright's copyright line does not end in the release year $year"
grep -qx 'License: Expat' "$SOURCE_DIR/debian/copyright" || e2e_fail "debian/copyright does not give the MIT (Expat) licence"

grep -qE "\"version\": \"$MIRDLEK_VERSION\"" "$SOURCE_DIR/editors/vscode/package.json" ||
  e2e_fail "the editor extension's version is not $MIRDLEK_VERSION"

[[ $(head -n 1 "$SOURCE_DIR/LICENSE") == "MIT License" ]] || e2e_fail "LICENSE is not the MIT licence"
grep -qE '^Copyright \(c\) [0-9]{4}(-[0-9]{4})? The mirdlek developers$' "$SOURCE_DIR/LICENSE" ||
  e2e_fail "LICENSE lacks the copyright line"
grep -qF 'SPDX-License-Identifier: MIT' "$SOURCE_DIR/README.md" || e2e_fail "the README lacks the SPDX line"
e2e_pass
