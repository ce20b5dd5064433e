// What a visitor sees and does: the console as one field of its colours at
// every window size, one cursor mark however far the screen has scrolled,
// the controls from the keyboard alone, the findings in view beside the
// console, a file dropped anywhere on the page, and a phone: its size, its
// touch and its keyboard.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { decodePng, desktopSizes, lastLine, openPage, pageForSuite, phone, savedLog, screenLines,
         waitForLastLine, waitForPrompt } from './support.mjs';

// Line 6 holds a keyword with a small letter, which the checker reports.
const ownKb = Buffer.from([
  '1', 'Ask me about the kettle.', 'NOMATCH', '1', 'Only kettles, sorry.', '',
  'Kettle', '1', 'Never found.', '', 'KETTLE', '1', 'Fill it and switch it on.', ''].join('\n'));
const ownKbFile = { name: 'kettle.dat', mimeType: 'text/plain', buffer: ownKb };

// The colours of the console's palette, by the number its classes carry.
const palette = ['000', '00a', '0a0', '0aa', 'a00', 'a0a', 'a50', 'aaa',
                 '555', '55f', '5f5', '5ff', 'f55', 'f5f', 'ff5', 'fff']
  .map((hex) => [...hex].map((digit) => parseInt(digit + digit, 16)));

// Whether a pixel is a mix of a background colour and a text colour of the
// screen (text is smoothed at its edges), or one of them.
function mixOf(pixel, backgrounds, texts) {
  for (const b of backgrounds)
    for (const t of texts) {
      const along = [0, 1, 2].map((i) => t[i] - b[i]);
      const length = along.reduce((sum, d) => sum + d * d, 0);
      const share = length === 0 ? 0
          : Math.min(1, Math.max(0, along.reduce((sum, d, i) => sum + d * (pixel[i] - b[i]), 0) / length));
      const distance = Math.hypot(...[0, 1, 2].map((i) => pixel[i] - (b[i] + share * along[i])));
      if (distance < 24) return true;
    }
  return false;
}

// The pixel rows (or, on a turned console, columns) across the console
// that hold a pixel of neither its backgrounds nor its text colours: a line
// of the page showing through. A page pixel's width at the edge is left
// out, as the console's outline may blend into it.
async function foreignLines(page) {
  const used = await page.$$eval('#console span', (spans) => spans.map((span) => span.className));
  const numbers = (prefix) => [...new Set(used.flatMap((names) => names.split(' '))
      .filter((name) => new RegExp(`^${prefix}\\d+$`).test(name)).map((name) => Number(name.slice(1))))];
  const backgrounds = numbers('b').map((n) => palette[n]);
  const texts = [...numbers('f').map((n) => palette[n]), ...backgrounds];
  const shot = decodePng(await page.locator('#console').screenshot());
  const turned = await page.$eval('#console', (box) => box.classList.contains('turned'));
  const lines = turned ? shot.width : shot.height;
  const across = turned ? shot.height : shot.width;
  const edge = Math.ceil(await page.evaluate(() => devicePixelRatio));
  const foreign = [];
  for (let line = edge; line < lines - edge; ++line) {
    for (let at = edge; at < across - edge; ++at) {
      const pixel = turned ? shot.rgb(line, at) : shot.rgb(at, line);
      if (!mixOf(pixel, backgrounds, texts)) {
        foreign.push(`${line}: (${pixel}) at ${at}`);
        break;
      }
    }
  }
  return { foreign, lines };
}

// The box of the first element the selector finds: the findings are a list.
const box = (page, selector) => page.locator(selector).first().boundingBox();

describe('what a visitor sees', () => {
  const suite = pageForSuite({ 'kettle.dat': ownKb });

  for (const device of [...desktopSizes.map((viewport) => ({ viewport })), phone]) {
    const { width, height } = device.viewport;
    test(`at ${width}x${height} the console is one field of its colours, no line of the page between its rows`, async () => {
      const page = await openPage(suite.browser, suite.server.url, { device });
      await waitForPrompt(page);
      const { foreign, lines } = await foreignLines(page);
      assert.deepEqual(foreign, [], `${foreign.length} of ${lines} pixel lines hold other colours`);
      // The whole console is in the window, at a size that can be read.
      const consoleBox = await box(page, '#console');
      assert.ok(consoleBox.x >= 0 && consoleBox.y >= 0 && consoleBox.x + consoleBox.width <= width &&
                consoleBox.y + consoleBox.height <= height, JSON.stringify(consoleBox));
      const fontPx = await page.$eval('#console', (element) => parseFloat(getComputedStyle(element).fontSize));
      assert.ok(fontPx >= 11, `font ${fontPx}px`);
      await page.context().close();
    });
  }

  test('shows exactly one cursor mark, where the cursor stands, after the screen has scrolled ten times', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    await page.evaluate(() => {
      globalThis.scrolls = 0;
      const moveRows = mirdlekPage.moveRows;
      mirdlekPage.moveRows = (...window) => {
        ++globalThis.scrolls;
        moveRows(...window);
      };
    });
    const questions = ['my printer will not print', 'the screen is dark', 'my disk is full',
                       'the keyboard is sticky', 'a file is lost', 'the network is slow',
                       'the program crashed', 'my mouse is stuck'];
    for (const question of questions) {
      await waitForPrompt(page);
      if (await page.evaluate(() => globalThis.scrolls) >= 10) break;
      await page.keyboard.type(question);
      await page.keyboard.press('Enter');
    }
    await waitForPrompt(page);
    assert.ok(await page.evaluate(() => globalThis.scrolls) >= 10);
    const marks = await page.$$eval('#screen .cursor', (cells) =>
      cells.map((cell) => [...cell.parentNode.parentNode.children].indexOf(cell.parentNode)));
    assert.deepEqual(marks, [24], 'one mark, on the bottom row');
    const markX = (await box(page, '#screen .cursor')).x;
    const rowX = (await box(page, '#screen .row:last-child')).x;
    const cellWidth = (await box(page, '#screen')).width / 80;
    assert.equal(Math.round((markX - rowX) / cellWidth), 'Question? '.length);
    await page.context().close();
  });

  test('takes a knowledge base, a conversation and the saved log from the keyboard alone', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    await waitForPrompt(page);
    const focused = () => page.evaluate(() => document.activeElement.id);
    assert.equal(await focused(), 'keys');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'open-kb');
    // The browser hands the file chooser to the test only once it has been
    // told to: one round trip to the page before the key lets that be done.
    const choosing = page.waitForEvent('filechooser');
    await page.evaluate(() => 0);
    await page.keyboard.press('Enter');
    const chooser = await choosing;
    await chooser.setFiles(ownKbFile);
    await page.waitForFunction(() => document.getElementById('screen').textContent.includes('the kettle.'));
    await waitForPrompt(page);
    assert.equal(await focused(), 'keys');
    assert.ok((await screenLines(page)).includes('EXPERT> Ask me about the kettle.'));
    await page.keyboard.type('is the kettle on');
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    const order = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, ['open-kb', 'restart', 'save-log']);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    assert.equal(download.suggestedFilename(), 'mirdlek.log');
    const { readFile } = await import('node:fs/promises');
    const log = (await readFile(await download.path())).toString('latin1');
    assert.ok(log.includes('Question> is the kettle on \r\n\r\nEXPERT> Fill it and switch it on.'), log);
    await page.context().close();
  });

  for (const viewport of desktopSizes.filter(({ width }) => width <= 1280)) {
    test(`at ${viewport.width}x${viewport.height} lists the checker's findings beside the console, in view`, async () => {
      const page = await openPage(suite.browser, suite.server.url, { device: { viewport } });
      await waitForPrompt(page);
      await page.setInputFiles('#kb-file', ownKbFile);
      await page.waitForFunction(() => document.getElementById('screen').textContent.includes('the kettle.'));
      await waitForPrompt(page);
      const consoleBox = await box(page, '#console');
      for (const selector of ['#report-title', '#findings li']) {
        const shown = await box(page, selector);
        assert.ok(shown.x >= consoleBox.x + consoleBox.width, `${selector} beside the console`);
        assert.ok(shown.y >= 0 && shown.y + shown.height <= viewport.height &&
                  shown.x + shown.width <= viewport.width, `${selector} in view: ${JSON.stringify(shown)}`);
      }
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      await page.context().close();
    });
  }

  test('takes a file dropped anywhere on the page, which the browser does not open in its place', async () => {
    const folder = await mkdtemp(path.join(tmpdir(), 'mirdlek-drop-'));
    const page = await openPage(suite.browser, suite.server.url);
    try {
      const file = path.join(folder, 'kettle.dat');
      await writeFile(file, ownKb);
      await waitForPrompt(page);
      // A real drag from outside the browser, let go in the page's corner,
      // far from the console.
      const cdp = await page.context().newCDPSession(page);
      const data = { items: [], files: [file], dragOperationsMask: 1 };
      for (const type of ['dragEnter', 'dragOver', 'drop'])
        await cdp.send('Input.dispatchDragEvent', { type, x: 1270, y: 790, data });
      await page.waitForFunction(() => document.getElementById('screen').textContent.includes('Ask me about the kettle.'));
      assert.equal(page.url(), suite.server.url);
      assert.match(await page.textContent('#findings'), /kettle\.dat:7: error: /);
      await waitForPrompt(page);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.context().close();
      await rm(folder, { recursive: true, force: true });
    }
  });

  test('on a phone turns the console to its long side, takes a tap and edits the line with the soft keyboard', async () => {
    const page = await openPage(suite.browser, suite.server.url, { device: phone });
    await waitForPrompt(page);
    assert.ok(await page.isVisible('#turn-hint'));
    const consoleBox = await box(page, '#console');
    assert.ok(consoleBox.height > consoleBox.width, 'the console runs along the long side');
    await page.tap('#console');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
    const cdp = await page.context().newCDPSession(page);
    // Each key of a soft keyboard reports key code 229; what it does comes
    // as an edit of the field: a word composed letter by letter, a word
    // committed, a deletion, a new line.
    const softKey = async (commands = []) => {
      const key = { windowsVirtualKeyCode: 229, key: 'Unidentified', code: '' };
      await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key, commands });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    };
    const compose = async (text) => {
      await softKey();
      await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    };
    const commit = async (text) => {
      await softKey();
      await cdp.send('Input.insertText', { text });
    };
    for (const text of ['i', 'is', 'isz']) await compose(text);
    await waitForLastLine(page, 'Question? isz');
    await compose('is');
    await waitForLastLine(page, 'Question? is');
    await commit('is ');
    for (const text of ['t', 'th', 'the']) await compose(text);
    await commit('the ');
    await commit('kettle onn');
    await waitForLastLine(page, 'Question? is the kettle onn');
    await softKey(['deleteBackward']);
    await waitForLastLine(page, 'Question? is the kettle on');
    await softKey(['insertNewline']);
    await waitForPrompt(page);
    const lines = await screenLines(page);
    assert.ok(lines.includes('Question? is the kettle on'), lines.join('\n'));
    const log = (await savedLog(page)).toString('latin1');
    assert.ok(log.includes('Question> is the kettle on \r\n'), log);
    assert.equal(await lastLine(page), 'Question?');
    await page.context().close();
  });
});
