// The page's own controls and what the browser brings: knowledge bases
// opened by the visitor or named in the address, Ctrl-C, restart, keys that
// arrive as text, the colours on the screen, and no network after loading.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { converseInPage, decodePng, openPage, pageForSuite, savedLog, screenLines, waitForEnd,
         waitForLastLine, waitForPrompt, workerReady } from './support.mjs';

// Line 6 holds a keyword with a small letter, which the checker reports.
const ownKb = Buffer.from([
  '1', 'Ask me about the kettle.', 'NOMATCH', '1', 'Only kettles, sorry.', '',
  'Kettle', '1', 'Never found.', '', 'KETTLE', '1', 'Fill it and switch it on.', ''].join('\n'));

async function openOwnKb(page, how) {
  const file = { name: 'kettle.dat', mimeType: 'text/plain', buffer: ownKb };
  if (how === 'file picker') {
    await page.setInputFiles('#kb-file', file);
  } else {
    await page.evaluate(({ name, bytes }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById('console').dispatchEvent(
          new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, { name: file.name, bytes: [...file.buffer] });
  }
}

describe('the page', () => {
  const suite = pageForSuite({ 'kettle.dat': ownKb });

  for (const how of ['file picker', 'drop onto the console']) {
    test(`talks from a knowledge base opened by the ${how} and lists its check findings`, async () => {
      const page = await openPage(suite.browser, suite.server.url);
      await waitForPrompt(page);
      await openOwnKb(page, how);
      await page.waitForFunction(() => document.body.textContent.includes('Ask me about the kettle.'));
      await converseInPage(page, [['my kettle is cold'], ['bye']]);
      const lines = await screenLines(page);
      assert.ok(lines.includes('EXPERT> Fill it and switch it on.'), lines.join('\n'));
      const findings = await page.$$eval('#findings li', (items) =>
        items.map((item) => ({ line: Number(item.dataset.line), text: item.textContent })));
      const phrase = findings.find((finding) => finding.text.includes('"Kettle"'));
      assert.equal(phrase?.line, 7);
      assert.match(phrase.text, /^kettle\.dat:7: error: /);
      await page.context().close();
    });
  }

  test('loads the knowledge base named by ?kb=, and says so as the terminal does when it is missing', async () => {
    const cases = [
      { query: '?kb=kettle.dat', shows: 'EXPERT> Ask me about the kettle.' },
      { query: '?kb=absent.dat', shows: 'Error: Unable to open mirdlek.dat' },
      { query: '?kb=..%2Fsecret.dat', shows: 'Error: Unable to open mirdlek.dat' },
    ];
    for (const { query, shows } of cases) {
      const page = await openPage(suite.browser, suite.server.url, { query });
      await page.waitForFunction((text) => document.getElementById('console').textContent.includes(text), shows);
      if (shows.startsWith('Error')) {
        await waitForEnd(page);
        const lines = await screenLines(page);
        assert.deepEqual(lines.slice(0, 3), ['Reading data. Please wait....', '', 'Error: Unable to open mirdlek.dat']);
      }
      await page.context().close();
    }
    assert.ok(!suite.server.requests.some((name) => name.includes('secret')));
  });

  for (const key of ['C', '\\']) {
    test(`ends the run at Ctrl-${key} in the middle of a reply and says so`, async () => {
      const page = await openPage(suite.browser, suite.server.url, { virtualClock: false });
      await page.waitForFunction(() => document.getElementById('console').textContent.includes('EXPERT> HELP'));
      await page.keyboard.press(`Control+${key === 'C' ? 'c' : key}`);
      await waitForEnd(page);
      assert.ok((await page.textContent('#status')).includes(`ended with Ctrl-${key}.`));
      const screen = (await screenLines(page)).join('\n');
      assert.ok(!screen.includes('Question?'), screen);
      assert.ok(!screen.includes('what seems to be the trouble?'), screen);
      // The greeting was logged whole before it was typed, and nothing after it.
      const log = (await savedLog(page)).toString('latin1');
      assert.match(log, /EXPERT> HELP DESK - (MORNING|AFTERNOON|EVENING) SHIFT\r\n.*trouble\?\r\n\r\n$/s);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  test('types composed and pasted text, a line end as Enter, and restarts with the log going on', async () => {
    const page = await openPage(suite.browser, suite.server.url, { query: '?kb=kettle.dat' });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await waitForPrompt(page);
    // A character typed by composing arrives as text: the code page has the
    // first, and the second only as the picture of a control code (13),
    // which is not typed, as on the terminal.
    await page.keyboard.insertText('caf\u00e9 au lait\u266a');
    await waitForLastLine(page, 'Question? caf\u00e9 au lait');
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    await page.evaluate(() => navigator.clipboard.writeText('the kettle\nbye\n'));
    await page.keyboard.press('Control+V');
    await waitForEnd(page);
    assert.match(await page.textContent('#status'), /^The conversation has ended\. Press Restart/);
    await page.click('#restart');
    await page.waitForFunction(() => !document.body.dataset.run);
    await converseInPage(page, [['quit']]);
    const lines = await screenLines(page);
    assert.equal(lines[5], 'EXPERT> Ask me about the kettle.');
    const log = (await savedLog(page)).toString('latin1');
    // Normalisation keeps only ASCII letters and digits of words.
    assert.ok(log.includes('Question> caf au lait \r\n'), log);
    assert.ok(log.includes('Question> the kettle \r\n\r\nEXPERT> Fill it and switch it on.'), log);
    assert.equal(log.split('DATE: 07/03/2024').length - 1, 2);
    await page.context().close();
  });

  test('starts one run for two presses of Restart while the old run ends, not two side by side', async () => {
    const page = await openPage(suite.browser, suite.server.url, { query: '?kb=kettle.dat' });
    await waitForPrompt(page);
    // Both presses in one task: the second comes while the first is still
    // ending the old run.
    await page.evaluate(() => {
      const button = document.getElementById('restart');
      button.click();
      button.click();
    });
    await waitForPrompt(page);
    await converseInPage(page, [['bye']]);
    const log = (await savedLog(page)).toString('latin1');
    assert.equal(log.split('DATE: 07/03/2024').length - 1, 2, log);
    await page.context().close();
  });

  test('takes the keys, shows light grey on blue after the greeting, and needs no network after loading', async () => {
    const page = await openPage(suite.browser, suite.server.url);
    await waitForPrompt(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
    // Loaded: the page, the checker it fetches once idle, and the copies of
    // its files kept for use offline.
    await workerReady(page);
    await page.evaluate(() => pageChecker.load());
    // The worker keeps its own copy of the knowledge base the page fetched
    // before it took charge: one more request, made once it is ready.
    await page.waitForFunction(async () => {
      for (const name of await caches.keys())
        if ((await (await caches.open(name)).keys()).some((r) => r.url.endsWith('/mirdlek.dat'))) return true;
      return false;
    }, undefined, { polling: 50, timeout: 10000 });
    const loaded = suite.server.requests.length;
    const shot = decodePng(await page.locator('#console').screenshot());
    const near = ([r, g, b], [R, G, B]) => Math.abs(r - R) + Math.abs(g - G) + Math.abs(b - B) < 24;
    let blue = 0;
    let grey = 0;
    for (let y = 0; y < shot.height; ++y)
      for (let x = 0; x < shot.width; ++x) {
        const pixel = shot.rgb(x, y);
        if (near(pixel, [0, 0, 0xaa])) ++blue;
        if (near(pixel, [0xaa, 0xaa, 0xaa])) ++grey;
      }
    const all = shot.width * shot.height;
    assert.ok(blue > 0.7 * all, `blue ${blue} of ${all}`);
    assert.ok(grey > 0.002 * all, `light grey ${grey} of ${all}`);
    // The 25 rows fill the console from its top edge to its bottom edge.
    for (const y of [2, shot.height - 4]) {
      let edge = 0;
      for (let x = 0; x < shot.width; ++x) if (near(shot.rgb(x, y), [0, 0, 0xaa])) ++edge;
      assert.ok(edge > 0.95 * shot.width, `pixel row ${y}: blue ${edge} of ${shot.width}`);
    }

    await converseInPage(page, [['my printer will not print'], ['bye']]);
    await page.click('#restart');
    await waitForPrompt(page);
    await savedLog(page);
    assert.equal(suite.server.requests.length, loaded, suite.server.requests.slice(loaded).join(', '));
    await page.context().close();
  });
});
