// The page as a screen reader gives it: the controls by their names, the
// conversation as text rather than the 25 rows of the screen's picture,
// each question announced as it is sent and each reply once it has been
// typed out, and no violation axe-core finds in any state of a run.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { openPage, pageForSuite, screenLines, sourceDir, waitForEnd,
         waitForPrompt } from './support.mjs';

const byeKb = path.join(sourceDir, 'tests', 'e2e', 'fixtures', 'bye_token.dat');
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// Line 6 holds a keyword with a small letter, which the checker reports.
const ownKb = Buffer.from([
  '1', 'Ask me about the kettle.', 'NOMATCH', '1', 'Only kettles, sorry.', '',
  'Kettle', '1', 'Never found.', '', 'KETTLE', '1', 'Fill it and *DELAY*switch it on.', ''].join('\n'));

// Byte 130 is an e with an acute accent in the code page; *LF* a line end.
const glyphsKb = Buffer.from(['1', 'Caf\x82 ouvert.*LF*Ask away.', 'NOMATCH', '1', 'Pardon?', ''].join('\n'), 'latin1');

// What axe-core finds wrong, and what it could not decide (which a person
// would have to look at): both must be empty.
async function axeFindings(page) {
  if (!(await page.evaluate(() => 'axe' in globalThis))) await page.addScriptTag({ path: axePath });
  const { violations, incomplete } = await page.evaluate(() => axe.run(document));
  return [...violations, ...incomplete].map((finding) =>
    `${finding.id}: ${finding.help} (${finding.nodes.map((node) => node.target.join(' ')).join(', ')})`);
}

// The accessibility tree as the browser gives it to assistive technology.
async function accessibilityTree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes.filter((node) => !node.ignored).map((node) => ({
    role: node.role?.value,
    name: node.name?.value ?? '',
    live: node.properties?.find((property) => property.name === 'live')?.value.value,
  }));
}

// The latest reply as the screen shows it: from its prompt to the blank row
// after it, its rows joined as the word wrap split them.
async function replyOnScreen(page) {
  const lines = await screenLines(page);
  const start = lines.findLastIndex((line) => line.startsWith('EXPERT> '));
  const end = lines.indexOf('', start);
  return lines.slice(start, end < 0 ? undefined : end).join(' ').slice('EXPERT> '.length);
}
const words = (text) => text.replace(/\s+/g, ' ').trim();

// Everything the live region said, in order, from the page's start.
async function recordAnnouncements(page) {
  await page.addInitScript(() => {
    globalThis.announcements = [];
    document.addEventListener('DOMContentLoaded', () => {
      const region = document.getElementById('announcer');
      new MutationObserver(() => globalThis.announcements.push(region.textContent))
        .observe(region, { childList: true, characterData: true, subtree: true });
    });
  });
}

describe('the page for a screen reader', () => {
  const suite = pageForSuite({ 'kettle.dat': ownKb, 'bye.dat': readFileSync(byeKb), 'glyphs.dat': glyphsKb });

  test('names its controls and gives the conversation as text, not the rows of the screen', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    await waitForPrompt(page);
    const tree = await accessibilityTree(page);
    const named = (role, name) => tree.some((node) => node.role === role && node.name === name);
    assert.ok(named('textbox', 'Question for the consultant: type it and press Enter'),
              JSON.stringify(tree.filter((node) => node.role === 'textbox')));
    for (const name of ['Open knowledge base…', 'Restart', 'Save log']) assert.ok(named('button', name), name);
    assert.ok(tree.some((node) => node.live === 'polite'), 'a polite live region');
    // The banner is drawn on the screen only; the greeting is in the text.
    const text = tree.map((node) => node.name).join('\n');
    assert.ok(!text.includes('Korvath On-Line'), 'the screen rows are not in the tree');
    assert.ok(!/ {10}/.test(text), 'no run of blanks from the screen');
    assert.ok(text.includes('EXPERT> HELP DESK'), 'the greeting is in the transcript');
    await page.context().close();
  });

  const conversations = [
    {
      name: 'replies with a pause and the thank-you at a farewell word',
      kb: 'kettle.dat',
      questions: ['hello', 'is the kettle on', 'bye'],
      transcript: ['EXPERT> Ask me about the kettle.', 'Question? hello', 'EXPERT> Only kettles, sorry.',
                   'Question? is the kettle on', 'EXPERT> Fill it and switch it on.', 'Question? bye'],
    },
    {
      name: 'a greeting with a letter of the code page and a line end in it',
      kb: 'glyphs.dat',
      questions: ['bye'],
      transcript: ['EXPERT> Caf\u00e9 ouvert.\nAsk away.', 'Question? bye'],
    },
    {
      name: 'a reply that ends the run at *BYE*',
      kb: 'bye.dat',
      questions: ['Please leave'],
      transcript: ['EXPERT> Ask me to leave.', 'Question? Please leave', 'EXPERT> Goodbye then.'],
    },
  ];
  for (const { name, kb, questions, transcript } of conversations) {
    test(`announces each question as sent and each reply once typed, as the screen shows it: ${name}`, async () => {
      const page = await openPage(suite.browser, suite.server.url, { query: '?kb=' + kb });
      await recordAnnouncements(page);
      await page.reload();
      const said = [];
      const hearReply = async () => {
        const reply = await page.textContent('#announcer');
        assert.equal(words(reply), words(await replyOnScreen(page)));
        said.push(reply);
      };
      for (const question of questions) {
        await waitForPrompt(page);
        await hearReply();
        await page.keyboard.type(question);
        await page.keyboard.press('Enter');
        said.push(question);
      }
      await waitForEnd(page);
      await hearReply();
      // Nothing else was said: never a reply part way through its typing.
      assert.deepEqual(await page.evaluate(() => globalThis.announcements), said);
      const shown = await page.$$eval('#transcript li', (items) => items.map((item) => item.textContent));
      assert.deepEqual(shown.slice(0, transcript.length), transcript);
      assert.equal(shown.length, said.length);
      await page.context().close();
    });
  }

  test('leaves axe-core nothing to find or to doubt at the greeting, after a reply, with findings listed and after the end', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    const states = {};
    await waitForPrompt(page);
    states.greeting = await axeFindings(page);
    await page.keyboard.type('my printer will not print');
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    states['after a reply'] = await axeFindings(page);
    await page.setInputFiles('#kb-file', { name: 'kettle.dat', mimeType: 'text/plain', buffer: ownKb });
    await page.waitForSelector('#findings li');
    await waitForPrompt(page);
    states['with findings'] = await axeFindings(page);
    await page.keyboard.type('bye');
    await page.keyboard.press('Enter');
    await waitForEnd(page);
    states['after the end'] = await axeFindings(page);
    assert.deepEqual(states, { greeting: [], 'after a reply': [], 'with findings': [], 'after the end': [] });
    await page.context().close();
  });
});
