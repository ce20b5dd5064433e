#!/usr/bin/env bash
# What an installed user gets: the programs, both man pages (compressed, and
# free of groff warnings), the example, the README with its flow picture, and
# the copyright file, each in its usual place. The man page's own example,
# typed in a shell in a fresh home folder, starts a conversation that
# answers. mirdlek-kb's man page names every command and option of --help.
#
# By default the build is installed into a staging folder (DESTDIR), and a
# fresh configuration is checked to default to a release build. With
# MIRDLEK_DEB set to a .deb, that package is installed with apt instead (as
# root; it is removed again at the end) and checked where it lands.
. "$(dirname "$0")/../e2e/lib.sh"

if [[ -n ${MIRDLEK_DEB:-} ]]; then
  deb=$(realpath "$MIRDLEK_DEB") || exit 1
  export MIRDLEK=/usr/bin/mirdlek
fi
e2e_setup install
if [[ -n ${MIRDLEK_DEB:-} ]]; then
  root=
  prefix=/usr
  remove_package() { apt-get remove -y -qq mirdlek >/dev/null 2>&1; }
  e2e_on_exit remove_package
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >apt.txt 2>&1 ||
    e2e_fail "apt could not install the package: $(tail -5 apt.txt)"
else
  : "${BINARY_DIR:?BINARY_DIR must name the build folder}"
  root=$E2E_DIR/root
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BINARY_DIR/CMakeCache.txt")
  DESTDIR=$root cmake --install "$BINARY_DIR" >install.txt 2>&1 ||
    e2e_fail "cmake --install failed: $(tail -5 install.txt)"

  cmake -S "$SOURCE_DIR" -B fresh -DMIRDLEK_TESTS=OFF >configure.txt 2>&1 ||
    e2e_fail "a fresh configuration failed: $(tail -5 configure.txt)"
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' fresh/CMakeCache.txt ||
    e2e_fail "a fresh configuration is not a release build: $(grep CMAKE_BUILD_TYPE fresh/CMakeCache.txt)"
fi
installed=$root$prefix

# The documents: Debian's package compresses the README and brings its own
# copyright file and changelog; a plain install keeps the README as it is,
# with the licence beside it.
if [[ -n ${MIRDLEK_DEB:-} ]]; then
  readme=share/doc/mirdlek/README.md.gz
  documents=(share/doc/mirdlek/copyright share/doc/mirdlek/changelog.gz share/doc/mirdlek/examples/mirdlek.dat)
else
  readme=share/doc/mirdlek/README.md
  documents=(share/doc/mirdlek/LICENSE)
fi
for file in bin/mirdlek bin/mirdlek-kb share/man/man1/mirdlek.1.gz share/man/man1/mirdlek-kb.1.gz \
  share/mirdlek/mirdlek.dat "$readme" share/doc/mirdlek/doc/example-graph.svg "${documents[@]}" \
  share/nvim/site/ftdetect/mirdlek.vim share/nvim/site/syntax/mirdlek.vim share/nvim/site/plugin/mirdlek.lua \
  share/vim/addons/ftdetect/mirdlek.vim share/vim/addons/syntax/mirdlek.vim share/vim/registry/mirdlek.yaml \
  share/mirdlek/vscode/package.json share/mirdlek/vscode/extension.js; do
  [[ -f $installed/$file ]] || e2e_fail "not installed: $prefix/$file"
done
cmp -s "$installed/share/mirdlek/mirdlek.dat" "$SOURCE_DIR/examples/mirdlek.dat" ||
  e2e_fail "the installed example is not the bundled one"
[[ ! -e $installed/share/man/man6/mirdlek.6.gz ]] || e2e_fail "mirdlek.6.gz is still installed in section 6"

for page in mirdlek.1 mirdlek-kb.1; do
  gzip -t "$installed/share/man/man1/$page.gz" || e2e_fail "$page.gz is not gzip"
  warnings=$(zcat "$installed/share/man/man1/$page.gz" | groff -man -Tascii -ww -z 2>&1)
  [[ -z $warnings ]] || e2e_fail "groff warns about $page: $warnings"
  # Every file of the package that a page names is there.
  for named in $(zcat "$installed/share/man/man1/$page.gz" | grep -o "$prefix/[A-Za-z0-9_./-]*mirdlek[A-Za-z0-9_./-]*[A-Za-z0-9]"); do
    [[ -e $root$named ]] || e2e_fail "$page names $named, which is not installed"
  done
done

# vim-addon-manager's registry names the add-on's files, each installed.
while read -r addon_file; do
  [[ -f $installed/share/vim/addons/$addon_file ]] ||
    e2e_fail "the Vim registry names addons/$addon_file, which is not installed"
done < <(sed -n 's/^  - //p' "$installed/share/vim/registry/mirdlek.yaml")
grep -qx 'addon: mirdlek' "$installed/share/vim/registry/mirdlek.yaml" || e2e_fail "the Vim registry names no add-on"

# Neovim, started as a user with no set-up of their own, finds the filetype
# and the language server's start in the installed site folder.
mkdir nvim-home
printf '1\nHello.\n' >nvim-home/mirdlek.dat
(cd nvim-home && HOME=$PWD XDG_CONFIG_HOME=$PWD/.config XDG_DATA_HOME=$PWD/.local XDG_DATA_DIRS=$installed/share \
  timeout 20 nvim --headless -i NONE -c 'call writefile([&filetype, len(nvim_get_autocmds({"event": "FileType", "pattern": "mirdlek"}))], "found.txt")' \
  -c 'qa!' mirdlek.dat >/dev/null 2>&1) || e2e_fail "Neovim did not open a knowledge base"
[[ $(paste -sd' ' nvim-home/found.txt) == "mirdlek 1" ]] ||
  e2e_fail "Neovim found (filetype, server autocommands): $(paste -sd' ' nvim-home/found.txt)"

# Every command and option that --help lists, the man page describes.
kb_page=$(zcat "$installed/share/man/man1/mirdlek-kb.1.gz")
help=$("$installed/bin/mirdlek-kb" --help)
commands=$(sed -n '/^commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z]\+\)  .*/\1/p')
[[ -n $commands ]] || e2e_fail "no commands in --help: $help"
for command in $commands; do
  grep -qx "\.B $command" <<<"$kb_page" || e2e_fail "mirdlek-kb(1) does not describe the command $command"
done
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$kb_page" || e2e_fail "mirdlek-kb(1) does not describe $option"
done
grep -qx '\.SH EXIT STATUS' <<<"$kb_page" || e2e_fail "mirdlek-kb(1) has no EXIT STATUS"

# The first example of mirdlek(1), as the user would type it, in a shell whose
# home folder is new; an installed path is read below the staging folder.
mapfile -t example < <(zcat "$installed/share/man/man1/mirdlek.1.gz" |
  sed -n '/^\.SH EXAMPLES/,/^\.SH/p' | sed -n '/^\.nf/,/^\.fi/{/^\.nf/d;/^\.fi/q;p}' |
  sed -e 's/\\-/-/g' -e 's/\\&//g' -e "s|$prefix/|$installed/|g")
[[ ${example[-1]} == mirdlek ]] || e2e_fail "the example does not end by starting mirdlek: ${example[*]}"
mkdir home
mapfile -t faketime_vars < <(e2e_faketime_env)
e2e_open_pane 80 25 "env HOME=$(printf %q "$E2E_DIR/home") PATH=$(printf %q "$installed/bin:$PATH") \
TZ=UTC $(printf '%q ' "${faketime_vars[@]}") PS1='$ ' bash --norc --noprofile -i"
e2e_wait_for '$' 10
for line in "${example[@]}"; do
  e2e_type "$line"
  e2e_keys Enter
done
e2e_wait_for "HELP DESK" 20
e2e_wait_for "Question?" 30
e2e_type "my printer will not print"
e2e_keys Enter
e2e_wait_for "Is the printer switched on" 30
e2e_wait_for "Question? " 30
e2e_type "bye"
e2e_keys Enter
e2e_wait_for "Thankyou for using the Korvath Ansobel." 20
grep -qF "Question> my printer will not print" home/*/mirdlek.log ||
  e2e_fail "no log in the folder the example made"
e2e_pass
