-- mirdlek knowledge bases in Neovim 0.7 or later: starts `mirdlek-kb lsp`
-- for the buffers of filetype mirdlek (see editors/vim for the filetype),
-- one server for all of them, so that check's findings, hover, go to
-- definition, references, the outline, code lenses and completion work.
--
-- In init.lua:
--   vim.opt.runtimepath:append('/path/to/mirdlek/editors/vim')
--   dofile('/path/to/mirdlek/editors/nvim/mirdlek.lua')
-- The server is `mirdlek-kb` on PATH, or the program vim.g.mirdlek_kb names.

local client_id = nil

local function start_server()
  local client = client_id and vim.lsp.get_client_by_id(client_id)
  if client and not client.is_stopped() then return client_id end
  client_id = vim.lsp.start_client({
    name = 'mirdlek-kb',
    cmd = { vim.g.mirdlek_kb or 'mirdlek-kb', 'lsp' },
    root_dir = vim.fn.getcwd(),
  })
  return client_id
end

-- One autocommand however often this file is read: installed as a plugin
-- and also read from init.lua, it would otherwise attach two servers to
-- every buffer, and each finding would show twice.
local group = vim.api.nvim_create_augroup('mirdlek', { clear = true })

vim.api.nvim_create_autocmd('FileType', {
  group = group,
  pattern = 'mirdlek',
  callback = function(args)
    local id = start_server()
    if id then vim.lsp.buf_attach_client(args.buf, id) end
  end,
})
