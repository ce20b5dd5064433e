#!/bin/bash
# A real editor: Neovim, headless, set up as the README's "In your editor"
# says, opens a knowledge base with a known mistake. Its built-in language
# client starts `mirdlek-kb lsp` and shows check's findings at their lines;
# a change that mends the mistake clears them, hover says what a line is,
# and the syntax file colours the lines. On leaving, Neovim shuts the
# server down and the server ends.
set -u
: "${MIRDLEK_KB:?MIRDLEK_KB must name the built mirdlek-kb}"
: "${SOURCE_DIR:?}"
: "${WORK_ROOT:=${TMPDIR:-/tmp}/mirdlek-e2e}"
dir=$WORK_ROOT/lsp_neovim
rm -rf "$dir"
mkdir -p "$dir/bin" "$dir/home" "$dir/kb"

nvim_pid=
cleanup() {
  [[ -n $nvim_pid ]] && kill -9 "$nvim_pid" 2>/dev/null
  [[ -s $dir/server.pid ]] && kill -9 "$(cat "$dir/server.pid")" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [[ -f $dir/result.txt ]] && cat "$dir/result.txt"
  [[ -f $dir/home/.local/state/nvim/lsp.log ]] && tail -20 "$dir/home/.local/state/nvim/lsp.log"
  exit 1
}

# mirdlek-kb on PATH, as the README has it; this one notes its pid first.
cat >"$dir/bin/mirdlek-kb" <<SCRIPT
#!/bin/sh
echo \$\$ > "$dir/server.pid"
exec "$MIRDLEK_KB" "\$@"
SCRIPT
chmod +x "$dir/bin/mirdlek-kb"

# The README's lines for init.lua.
cat >"$dir/init.lua" <<LUA
vim.opt.runtimepath:append('$SOURCE_DIR/editors/vim')
dofile('$SOURCE_DIR/editors/nvim/mirdlek.lua')
-- Read again, as when the installed package's plugin and init.lua both
-- read it: still one server, each finding once.
dofile('$SOURCE_DIR/editors/nvim/mirdlek.lua')
LUA

cp "$SOURCE_DIR/tests/tools/fixtures/lsp/mistake.dat" "$dir/kb/mirdlek.dat"

cat >"$dir/test.lua" <<'LUA'
local out = {}
local function say(line) table.insert(out, line) end
local function findings()
  local items = vim.diagnostic.get(0)
  table.sort(items, function(a, b) return a.lnum < b.lnum end)
  for _, d in ipairs(items) do
    -- A message's lines (the finding, then its hint) joined by " / ".
    say(string.format('line %d col %d-%d severity %d: %s', d.lnum + 1, d.col, d.end_col,
      d.severity, (d.message:gsub('\n', ' / '))))
  end
end
local function syntax_at(line, col)
  return vim.fn.synIDattr(vim.fn.synID(line, col, 1), 'name')
end

say('filetype ' .. vim.bo.filetype .. ', encoding ' .. vim.bo.fileencoding)
say('syntax: ' .. table.concat({ syntax_at(1, 1), syntax_at(4, 1), syntax_at(5, 1),
  syntax_at(13, 1), syntax_at(15, 1), syntax_at(15, 10), syntax_at(22, 18) }, ' '))
say('opened: ' .. tostring(vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 20)))
findings()

local hover = vim.lsp.buf_request_sync(0, 'textDocument/hover',
  { textDocument = { uri = vim.uri_from_bufnr(0) }, position = { line = 13, character = 2 } }, 10000)
for _, answer in pairs(hover or {}) do
  if answer.result then say('hover: ' .. vim.split(answer.result.contents.value, '\n')[1]) end
end

vim.api.nvim_buf_set_lines(0, 13, 14, false, { 'PRINTER' })
-- Mended, the file keeps only its note on the two no-match replies.
local faults = { severity = { min = vim.diagnostic.severity.WARN } }
say('mended: ' .. tostring(vim.wait(20000, function() return #vim.diagnostic.get(0, faults) == 0 end, 20)))
findings()
vim.fn.writefile(out, 'result.txt')
vim.cmd('qa!')
LUA

cd "$dir" || exit 1
HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_STATE_HOME=$dir/home/.local/state \
  XDG_DATA_HOME=$dir/home/.local/share PATH=$dir/bin:$PATH \
  timeout 90 nvim --headless -u "$dir/init.lua" -c "luafile $dir/test.lua" kb/mirdlek.dat \
  </dev/null >"$dir/nvim.out" 2>&1 &
nvim_pid=$!
wait "$nvim_pid"
status=$?
nvim_pid=
[[ $status == 0 ]] || fail "nvim ended with status $status: $(cat "$dir/nvim.out")"

expected="filetype mirdlek, encoding cp437
syntax: mirdlekComment mirdlekNoMatch mirdlekCount mirdlekSample mirdlekAliasMark mirdlekAlias mirdlekToken
opened: true
line 5 col 0-1 severity 3: the no-match block gives 2 replies, each once: the conversation ends at the 3rd question that no topic takes / hint: add no-match replies to let it go on longer
line 13 col 0-23 severity 1: sample question \"my printer is broken\" is taken by no topic, not by topic \"printer\" at line 14 / hint: this topic: no phrase found in the question
line 14 col 0-7 severity 1: keyword \"printer\" holds small letters and is never found / hint: questions are matched in capitals; write \"PRINTER\"
hover: line 14: keyword of topic 2
mended: true
line 5 col 0-1 severity 3: the no-match block gives 2 replies, each once: the conversation ends at the 3rd question that no topic takes / hint: add no-match replies to let it go on longer"
actual=$(cat "$dir/result.txt" 2>/dev/null)
[[ $actual == "$expected" ]] || fail "Neovim showed:
$actual
expected:
$expected"

# Neovim shut the server down on leaving; it ends by itself.
server=$(cat "$dir/server.pid")
for _ in $(seq 50); do
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$server" 2>/dev/null && fail "the server is still running after Neovim left"
echo "PASS lsp_neovim"
