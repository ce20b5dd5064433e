// The checker beside the console: a module of its own, fetched after the
// first screen, giving the findings `mirdlek-kb check` gives on the same
// file; files it cannot take refused and said so; and the consultant's
// heap the same after many restarts.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, ftruncateSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openPage, pageForSuite, sourceDir, waitForLastLine, waitForPrompt,
         webOut } from './support.mjs';

const program = process.env.MIRDLEK ?? path.join(sourceDir, 'build', 'mirdlek');
const kbTool = path.join(path.dirname(program), 'mirdlek-kb');
const fileList = JSON.parse(readFileSync(path.join(webOut, 'files.json'), 'utf8'));
const checkerFiles = Object.values(fileList.checker);
const rarerWords = fileList.whenAsked.rarerWords;

// The findings as the tool prints them, its summary line left out, read at
// the page's virtual clock (09:05) from the file's own folder.
function toolFindings(file) {
  let output;
  try {
    output = execFileSync(kbTool, ['--time', '09:05', 'check', path.basename(file)],
                          { cwd: path.dirname(file), encoding: 'utf8' });
  } catch (error) {
    output = error.stdout;  // findings with faults end with status 1
  }
  return output.trimEnd().split('\n').slice(0, -1);
}

async function openFile(page, name, buffer) {
  await page.setInputFiles('#kb-file', { name, mimeType: 'text/plain', buffer });
}

const pageFindings = (page) => page.$$eval('#findings li', (items) => items.map((item) => item.textContent));
const reportTitle = (page) => page.textContent('#report-title');
const kettle = Buffer.from('1\nAsk me about the kettle.\n\nKETTLE\n1\nFill it.\n');
// The files the page itself fetched (its service worker fetches them all
// again for itself), by name, in order.
const pageFetched = (page) => page.evaluate(() =>
  performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname.slice(1)));

describe('the checker', () => {
  const suite = pageForSuite();

  const sameAsTool = [
    { name: 'the bundled example', file: path.join(sourceDir, 'examples', 'mirdlek.dat') },
    { name: 'a phrase found inside longer words, which only the common-word list shows',
      file: path.join(sourceDir, 'tests', 'tools', 'fixtures', 'check', 'phrase_inside_words.dat'),
      holds: 'is found inside longer words' },
    { name: 'a phrase that begins rarer words, which only the rarer sizes of the list show',
      file: path.join(sourceDir, 'tests', 'tools', 'fixtures', 'check', 'phrase_starts_rare_words.dat'),
      holds: '"[gear]box"' },
  ];
  for (const { name, file, holds } of sameAsTool) {
    test(`gives the findings of mirdlek-kb check on ${name}`, async () => {
      const expected = toolFindings(file);
      if (holds) assert.ok(expected.some((line) => line.includes(holds)), expected.join('\n'));
      const page = await openPage(suite.browser, suite.server.url);
      await waitForPrompt(page);
      await openFile(page, path.basename(file), readFileSync(file));
      await page.waitForFunction(() => /^Check of /.test(document.getElementById('report-title').textContent));
      assert.deepEqual(await pageFindings(page), expected);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  test('is not part of the first load, and is fetched once', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    await page.waitForFunction(() => performance.getEntriesByName('mirdlek-first-screen').length > 0);
    const beforeFirstScreen = await page.evaluate(() =>
      performance.getEntriesByType('resource').filter((entry) =>
        entry.startTime < performance.getEntriesByName('mirdlek-first-screen')[0].startTime)
        .map((entry) => new URL(entry.name).pathname.slice(1)));
    for (const name of checkerFiles) assert.ok(!beforeFirstScreen.includes(name), beforeFirstScreen.join(', '));
    await waitForPrompt(page);
    await openFile(page, 'kettle.dat', kettle);
    await page.waitForFunction(() => /^Check of kettle/.test(document.getElementById('report-title').textContent));
    await openFile(page, 'kettle2.dat', kettle);
    await page.waitForFunction(() => /^Check of kettle2/.test(document.getElementById('report-title').textContent));
    const fetched = await pageFetched(page);
    for (const name of checkerFiles) assert.equal(fetched.filter((request) => request === name).length, 1, name);
    // No phrase of the kettle's begins two words of its texts: no check
    // of it looks for the rarer words.
    assert.ok(!fetched.includes(rarerWords), fetched.join(', '));
    const rare = path.join(sourceDir, 'tests', 'tools', 'fixtures', 'check', 'phrase_starts_rare_words.dat');
    for (const name of ['rare.dat', 'rare2.dat']) {
      await openFile(page, name, readFileSync(rare));
      await page.waitForFunction((title) => document.getElementById('report-title').textContent.startsWith(title),
                                 'Check of ' + name);
    }
    assert.equal((await pageFetched(page)).filter((request) => request === rarerWords).length, 1);
    await page.context().close();
  });

  test('says a file was not opened while the checker cannot be fetched, and fetches it next time', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    // From the page's start: it fetches the checker once it is idle.
    const words = /common-words\.txt\.gz/;
    await page.context().route(words, (route) => route.abort());
    await page.reload();
    await waitForPrompt(page);
    await openFile(page, 'kettle.dat', kettle);
    await page.waitForFunction(() => /was not opened/.test(document.getElementById('report-title').textContent));
    assert.match(await reportTitle(page), /^The file kettle\.dat was not opened: the checker could not be loaded \(.+\)\.$/);
    await page.context().unroute(words);
    await openFile(page, 'kettle.dat', kettle);
    await page.waitForFunction(() => /^Check of kettle/.test(document.getElementById('report-title').textContent));
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('Ask me about the kettle.'));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('refuses a file larger than it reads, says so, and the conversation goes on', async () => {
    const folder = mkdtempSync(path.join(os.tmpdir(), 'mirdlek-web-large-'));
    try {
      // 2.2 GB of nothing: a sparse file, which takes no room on the disk.
      const large = path.join(folder, 'large.dat');
      const fd = openSync(large, 'w');
      ftruncateSync(fd, 2.2e9);
      closeSync(fd);
      const page = await openPage(suite.browser, suite.server.url);
      await waitForPrompt(page);
      await page.setInputFiles('#kb-file', large);
      const refusal = 'The file could not be read: large.dat is larger than 64 MB, ' +
                      'far more than a knowledge base the program can hold.';
      await page.waitForFunction((text) => document.getElementById('report-title').textContent === text, refusal);
      assert.equal(await page.textContent('#status'), refusal);
      await page.keyboard.type('my printer');
      await waitForLastLine(page, 'Question? my printer');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  // Which of the checker's allocations fails: the file's bytes, or its name.
  for (const failing of [1, 2]) {
    test(`says a file is too large to check when allocation ${failing} of its check fails`, async () => {
      const page = await openPage(suite.browser, suite.server.url);
      await waitForPrompt(page);
      await page.evaluate(async (fail) => {
        const checker = await globalThis.pageChecker.load();
        const malloc = checker._malloc;
        let calls = 0;
        checker._malloc = (size) => (++calls === fail ? 0 : malloc(size));
      }, failing);
      await openFile(page, 'kettle.dat', kettle);
      await page.waitForFunction(() => document.getElementById('report-title').textContent ===
                                       'kettle.dat is too large to check.');
      assert.deepEqual(await pageFindings(page), []);
      // The file itself was read, and the consultant talks from it.
      await page.waitForFunction(() => document.getElementById('console').textContent.includes('Ask me about the kettle.'));
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

describe('the consultant', () => {
  const suite = pageForSuite();

  test('holds the same heap after 200 restarts, in the middle of a reply or at the prompt', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    const heapInUse = () => page.evaluate(() =>
      Module._emmalloc_dynamic_heap_size() - Module._emmalloc_free_dynamic_memory());
    // Run n has begun once its header is in the log, and is at its prompt
    // once its greeting is there too and the screen shows the prompt: the
    // screen alone may still be the run before's.
    const reached = (runs, atPrompt) => page.waitForFunction(({ n, prompt }) => {
      const log = String.fromCharCode(...(pageFiles.get('mirdlek.log') || []));
      if (log.split('DATE: ').length - 1 !== n) return false;
      if (!prompt) return true;
      const rows = [...document.querySelectorAll('#console .row')].map((row) => row.textContent.trim());
      return log.slice(log.lastIndexOf('DATE: ')).includes('EXPERT> ') &&
             rows.filter((row) => row !== '').at(-1) === 'Question?';
    }, { n: runs, prompt: atPrompt });
    let runs = 1;
    const restart = async (atPrompt) => {
      await page.click('#restart');
      await reached(++runs, atPrompt);
    };
    await reached(runs, true);
    await restart(true);
    const before = await heapInUse();
    assert.ok(before > 100000, `the loaded example takes room: ${before} bytes in use`);
    for (let i = 0; i < 200; ++i) await restart(i % 2 === 1);
    assert.equal(await heapInUse() - before, 0);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});
