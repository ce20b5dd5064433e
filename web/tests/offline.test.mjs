// After the first visit the page works without the network, across reloads;
// a new build takes over at the next visit and never mixes with the old
// one's files; and a reload or close that would lose a conversation that
// was not saved asks first.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { browserForSuite, openPage, savedLog, screenLines, serve, sourceDir, waitForPrompt, webOut,
         workerReady } from './support.mjs';


const kettleKb = Buffer.from(['1', 'Ask me about the kettle.', 'NOMATCH', '1', 'Only kettles, sorry.', '',
                              'KETTLE', '1', 'Fill it and switch it on.', ''].join('\n'));

async function ask(page, question) {
  await waitForPrompt(page);
  await page.keyboard.type(question);
  await page.keyboard.press('Enter');
  await waitForPrompt(page);
}

// The build's version stamp run on a copy of the page's files.
function stamp(folder) {
  execFileSync('cmake', [`-DOUT=${folder}`, `-DSOURCE=${path.join(sourceDir, 'web')}`,
                         '-P', path.join(sourceDir, 'web', 'stamp_version.cmake')]);
}

describe('the page offline and across visits', () => {
  const suite = browserForSuite();

  const visits = [
    { kb: 'the example', query: '', questions: ['my printer will not print', 'the screen is dark'] },
    { kb: 'a knowledge base named in the address', query: '?kb=kettle.dat',
      questions: ['is the kettle on', 'where is the kettle'] },
  ];
  for (const { kb, query, questions } of visits) {
    test(`opens ${kb} and converses with the network cut after the first visit, reload after reload`, async () => {
      const server = await serve({ 'kettle.dat': kettleKb });
      const page = await openPage(suite.browser, server.url, { query });
      try {
        await waitForPrompt(page);
        assert.equal(await workerReady(page), 'activated');
        // The first visit is over once the knowledge base is kept too.
        await page.waitForFunction(async (name) => Boolean(await caches.match(name)),
                                   query ? 'kettle.dat' : 'mirdlek.dat', { polling: 50 });
        const greeting = (await screenLines(page)).join('\n');
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions',
                       { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        await server.close();
        for (const question of questions) {
          await page.reload();
          await waitForPrompt(page);
          assert.equal((await screenLines(page)).join('\n'), greeting);
          await ask(page, question);
          const lines = await screenLines(page);
          const asked = lines.indexOf(`Question? ${question}`);
          assert.ok(asked >= 0 && lines.slice(asked).some((line) => line.startsWith('EXPERT> ')), lines.join('\n'));
          await savedLog(page);
        }
        assert.deepEqual(page.errors, []);
      } finally {
        await page.context().close();
        await server.close();
      }
    });
  }

  test('asks for every file of the program with the version of the page that asks', async () => {
    const server = await serve();
    const page = await openPage(suite.browser, server.url);
    try {
      await waitForPrompt(page);
      await workerReady(page);
      const version = await page.evaluate(() => globalThis.mirdlekVersion);
      assert.match(version, /^[0-9a-f]{16}$/);
      const program = server.addresses.filter((address) => /\.(js|wasm)(\?|$)/.test(address));
      assert.ok(program.includes(`/mirdlek.js?v=${version}`) && program.includes(`/mirdlek.wasm?v=${version}`),
                program.join(', '));
      assert.deepEqual(program.filter((address) => !address.endsWith(`?v=${version}`)), []);
    } finally {
      await page.context().close();
      await server.close();
    }
  });

  test('stamps a new version into the page and its worker whenever a file of the build changes', async () => {
    const folder = await mkdtemp(path.join(tmpdir(), 'mirdlek-stamp-'));
    try {
      await cp(webOut, folder, { recursive: true });
      const versionIn = async (name) => (await readFile(path.join(folder, name), 'utf8')).match(/v=([0-9a-f]{16})/)[1];
      stamp(folder);
      const first = await versionIn('index.html');
      assert.equal(await versionIn('sw.js'), first);
      stamp(folder);
      assert.equal(await versionIn('index.html'), first, 'the same files, the same version');
      const module = await readFile(path.join(folder, 'mirdlek.wasm'));
      module[module.length - 1] ^= 1;
      await writeFile(path.join(folder, 'mirdlek.wasm'), module);
      stamp(folder);
      const second = await versionIn('index.html');
      assert.notEqual(second, first);
      assert.equal(await versionIn('sw.js'), second);
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });

  test('takes a new build at the next visit, not in the middle of one', async () => {
    const served = {};
    const server = await serve(served);
    let page = await openPage(suite.browser, server.url);
    const context = page.context();
    try {
      await waitForPrompt(page);
      await workerReady(page);
      // The host gets a new build: another version, another page.
      const next = 'fedcba9876543210';
      const version = await page.evaluate(() => globalThis.mirdlekVersion);
      for (const name of ['index.html', 'sw.js'])
        served[name] = (await readFile(path.join(webOut, name), 'utf8')).replaceAll(version, next)
          .replace('<title>mirdlek</title>', '<title>mirdlek, the next build</title>');
      await page.reload();
      await waitForPrompt(page);
      assert.equal(await page.title(), 'mirdlek');
      await page.waitForFunction(() => document.getElementById('status').textContent.includes('new version'));
      await page.close();
      page = await context.newPage();
      await page.goto(server.url);
      await waitForPrompt(page);
      assert.equal(await page.title(), 'mirdlek, the next build');
      assert.equal(await page.evaluate(() => globalThis.mirdlekVersion), next);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('asks before a reload or close throws away a conversation that was not saved', async () => {
    const server = await serve();
    const page = await openPage(suite.browser, server.url);
    try {
      const asked = [];
      page.on('dialog', (dialog) => {
        asked.push(dialog.type());
        dialog.dismiss();
      });
      await ask(page, 'my printer will not print');
      await page.close({ runBeforeUnload: true });
      for (let tries = 0; asked.length === 0 && tries < 100; ++tries) await new Promise((r) => setTimeout(r, 20));
      assert.deepEqual(asked, ['beforeunload']);
      assert.ok(!page.isClosed(), 'staying, the conversation is still there');
      assert.ok((await screenLines(page)).includes('Question? my printer will not print'));
      // Once saved, or before any question, nothing is lost: nothing asks.
      await savedLog(page);
      const closed = page.waitForEvent('close');
      await page.close({ runBeforeUnload: true });
      await closed;
      const fresh = await page.context().newPage();
      await fresh.goto(server.url);
      await waitForPrompt(fresh);
      const freshClosed = fresh.waitForEvent('close');
      await fresh.close({ runBeforeUnload: true });
      await freshClosed;
      assert.deepEqual(asked, ['beforeunload']);
    } finally {
      await page.context().close();
      await server.close();
    }
  });
});
