// The same keys typed into the page and into the terminal program give the
// same final screen and the same log, byte for byte.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Terminal } from './terminal.mjs';
import { converseInPage, converseInTerminal, openPage, pageForSuite, savedLog, screenLines,
         sourceDir } from './support.mjs';

const fixture = (...parts) => path.join(sourceDir, 'tests', ...parts);
const authorsTool = path.join(path.dirname(process.env.MIRDLEK ?? path.join(sourceDir, 'build', 'mirdlek')),
                              'mirdlek-kb');

// What `mirdlek-kb log` reports on a log, saved as mirdlek.log in a folder
// of its own, so that the report names the same file for either log.
function logReport(kb, log) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'mirdlek-log-'));
  try {
    writeFileSync(path.join(folder, 'mirdlek.log'), log);
    return execFileSync(authorsTool, ['log', '--kb', kb, 'mirdlek.log'], { cwd: folder, encoding: 'utf8' });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
const key = (name) => ({ key: name });

const conversations = [
  {
    name: 'the worked example, through a follow-up topic to the end of the no-match replies',
    kb: fixture('e2e', 'fixtures', 'worked_example.dat'),
    questions: [['yes'], ['Where is the printer?'], ['yes'], ['it prints badly'], ['yes']],
  },
  {
    name: 'a question corrected with Home, Left, Right, Delete, End and Backspace',
    kb: path.join(sourceDir, 'examples', 'mirdlek.dat'),
    questions: [
      ['Whre is tthe printer?', key('Home'), key('Right'), key('Right'), 'er', key('Right'),
       key('Right'), key('Right'), key('Right'), key('Delete'), key('End'), key('Backspace'), '!!'],
      ['my mouse is stuckk', key('Left'), key('Delete'), key('Home'), key('Delete'), 'M'],
      ['bye'],
    ],
  },
  {
    name: 'the workshop, through a topic that runs out of responses to the end of the no-match replies',
    kb: fixture('tools', 'fixtures', 'log', 'workshop.dat'),
    questions: [['my breke squeaks'], ['the brakes'], ['yes'], ['brake'], ['brake again'],
                ['gears slip'], ['where is the tube'], ['hello?']],
    logReport: true,
  },
  {
    name: 'a greeting typed with a typo and its correction',
    kb: fixture('reply', 'fixtures', 'typo_greeting.dat'),
    questions: [['bye']],
    typo: 'sess2on',
  },
  {
    name: 'a reply that ends the run at *BYE*',
    kb: fixture('e2e', 'fixtures', 'bye_token.dat'),
    questions: [['Please leave']],
  },
  {
    name: 'a farewell word after a question that only looks like one',
    kb: fixture('e2e', 'fixtures', 'farewell.dat'),
    questions: [['bye.'], ['Quit']],
  },
];

// The rows down to the last one that is not blank.
function withoutTrailingBlankRows(lines) {
  const kept = [...lines];
  while (kept.length && kept.at(-1) === '') kept.pop();
  return kept;
}

describe('the page and the terminal program', () => {
  const suite = pageForSuite(() => {
    const served = {};
    for (const { kb } of conversations) served[path.basename(kb)] = readFileSync(kb);
    return served;
  });

  for (const conversation of conversations) {
    test(`agree on ${conversation.name}`, async () => {
      const terminal = new Terminal(conversation.kb);
      try {
        const page = await openPage(suite.browser, suite.server.url, { query: `?kb=${path.basename(conversation.kb)}` });
        // Every state of the console that held the typo, as the page drew it.
        if (conversation.typo)
          await page.evaluate((typo) => {
            const box = document.getElementById('console');
            new MutationObserver(() => {
              if (box.textContent.includes(typo)) document.body.dataset.typoSeen = 'yes';
            }).observe(box, { subtree: true, childList: true, characterData: true });
          }, conversation.typo);
        await Promise.all([converseInPage(page, conversation.questions),
                           converseInTerminal(terminal, conversation.questions)]);

        // Handing the terminal back to the shell may scroll it by a row, so
        // the terminal's rows are read with those scrolled off the top.
        const shown = withoutTrailingBlankRows(await screenLines(page));
        const typed = withoutTrailingBlankRows(terminal.screenLines({ history: true }));
        assert.deepEqual(shown, typed.slice(-shown.length));
        const saved = await savedLog(page);
        assert.deepEqual(saved, terminal.log());
        // The saved log reads in the authors' tool as the terminal's does.
        if (conversation.logReport)
          assert.equal(logReport(conversation.kb, saved), logReport(conversation.kb, terminal.log()));
        if (conversation.typo) {
          assert.equal(await page.evaluate(() => document.body.dataset.typoSeen), 'yes');
          assert.ok(!shown.join('\n').includes(conversation.typo));
        }
        await page.context().close();
      } finally {
        terminal.close();
      }
    });
  }
});
