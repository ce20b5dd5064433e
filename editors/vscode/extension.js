// Starts `mirdlek-kb lsp` for mirdlek knowledge bases.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const program = vscode.workspace.getConfiguration('mirdlek').get('server') || 'mirdlek-kb';
  const server = { command: program, args: ['lsp'] };
  client = new LanguageClient('mirdlek', 'mirdlek-kb lsp', server, {
    documentSelector: [{ language: 'mirdlek' }],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
