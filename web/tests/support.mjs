// What the browser tests share: a static server for the built page on
// 127.0.0.1, Debian's chromium driven by playwright-core, and the page's
// console read back as text.
import { after, before } from 'node:test';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { inflateSync } from 'node:zlib';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { fileURLToPath } from 'node:url';

// This file's folder (import.meta.dirname is not in Node.js 18, Debian 12's).
const here = path.dirname(fileURLToPath(import.meta.url));
export const webOut = process.env.WEB_OUT ?? path.resolve(here, '../../build/web');
export const sourceDir = path.resolve(here, '../..');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the built page, and any extra files given as {name: bytes}; counts
// every request so that a test can tell what the page fetched.
export async function serve(extra = {}) {
  const requests = [];
  const addresses = [];
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname.slice(1)) || 'index.html';
    requests.push(name);
    addresses.push(request.url);
    try {
      const body = name in extra ? extra[name] : await readFile(path.join(webOut, path.basename(name)));
      response.writeHead(200, { 'content-type': types[path.extname(name)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const close = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return { url, requests, addresses, close };
}

export async function launch() {
  const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args });
}

// A browser for the tests of the suite this is called in: launched before
// them and closed after them, whatever their outcome. `.browser` is it.
export function browserForSuite() {
  const suite = { browser: null };
  before(async () => { suite.browser = await launch(); });
  after(async () => { await suite.browser?.close(); });
  return suite;
}

// The same with a server of the built page beside it (`.server`), serving
// the extra files given as serve takes them, or as a function returns them
// when the suite starts.
export function pageForSuite(extra = {}) {
  const suite = { browser: null, server: null };
  before(async () => {
    suite.server = await serve(typeof extra === 'function' ? extra() : extra);
    suite.browser = await launch();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
  return suite;
}

// 2024-03-07 09:05:00 in the page's time zone (UTC), the terminal tests' start.
export const testStart = Date.UTC(2024, 2, 7, 9, 5, 0);

// The window sizes a visitor's page is tried at, and a phone's.
export const desktopSizes = [{ width: 1280, height: 800 }, { width: 1920, height: 1080 },
                             { width: 1024, height: 768 }];
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                       isMobile: true, hasTouch: true };

// A page on the built consultant, in a context of its own. With
// `virtualClock` the waits of every page of that context end at once, and
// each page's clock starts at testStart and moves only by its waits.
// `device` gives the window's size and kind (viewport, isMobile, hasTouch).
export async function openPage(browser, url, { virtualClock = true, query = '',
                                               device = { viewport: { width: 1280, height: 800 } } } = {}) {
  const context = await browser.newContext({ timezoneId: 'UTC', acceptDownloads: true, ...device });
  const page = await context.newPage();
  // Every script error the page raises, for the tests to find none.
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  if (virtualClock)
    await context.addInitScript((start) => { globalThis.mirdlekTestClock = { start }; }, testStart);
  await page.goto(url + query);
  return page;
}

// The console's rows as text, trailing blanks removed.
export async function screenLines(page) {
  return page.$$eval('#console .row', (rows) => rows.map((row) => row.textContent.replace(/ +$/, '')));
}

export async function lastLine(page) {
  const lines = (await screenLines(page)).filter((line) => line !== '');
  return lines.at(-1) ?? '';
}

export async function waitForLastLine(page, expected, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const line = await lastLine(page);
    if (line === expected) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for the last line "${expected}"; it reads "${line}"`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits for the page's service worker to have taken charge of its files.
export const workerReady = (page) => page.evaluate(async () => {
  const noWorker = new Promise((resolve, reject) =>
    setTimeout(() => reject(new Error('no service worker took charge within 10 s')), 10000));
  const worker = (await Promise.race([navigator.serviceWorker.ready, noWorker])).active;
  if (worker.state !== 'activated')
    await Promise.race([new Promise((resolve) => worker.addEventListener('statechange', resolve)), noWorker]);
  return worker.state;
});

export const waitForPrompt = (page, timeout) => waitForLastLine(page, 'Question?', timeout);

export async function waitForEnd(page, timeout = 20000) {
  await page.waitForSelector('body[data-run=ended]', { timeout, state: 'attached' });
}

// Presses the page's Save log button and gives the bytes it saves.
export async function savedLog(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-log')]);
  return readFile(await download.path());
}

// A conversation as both the page and the terminal are given it: a list of
// questions, each a list of actions, a text to type or {key: NAME} with NAME
// one of the keys below; every question ends with Enter. The run must end
// at the last question.
const pageKeys = { Enter: 'Enter', Escape: 'Escape', Backspace: 'Backspace', Delete: 'Delete',
                   Home: 'Home', End: 'End', Left: 'ArrowLeft', Right: 'ArrowRight' };
const tmuxKeys = { Enter: 'Enter', Escape: 'Escape', Backspace: 'BSpace', Delete: 'DC',
                   Home: 'Home', End: 'End', Left: 'Left', Right: 'Right' };

export async function converseInPage(page, questions) {
  for (const actions of questions) {
    await waitForPrompt(page);
    for (const action of actions) {
      if (typeof action === 'string') await page.keyboard.type(action);
      else await page.keyboard.press(pageKeys[action.key]);
    }
    await page.keyboard.press('Enter');
  }
  await waitForEnd(page);
}

export async function converseInTerminal(terminal, questions) {
  for (const actions of questions) {
    await terminal.waitForPrompt();
    for (const action of actions) {
      if (typeof action === 'string') terminal.type(action);
      else terminal.keys(tmuxKeys[action.key]);
    }
    terminal.keys('Enter');
  }
  await terminal.waitForEnd();
}

// The pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced), as
// {width, height, rgb(x, y)}.
export function decodePng(png) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        return a <= b && a <= c ? left : b <= c ? up : upLeft;
      };
      const predicted = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  const rgb = (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)];
  return { width, height, rgb };
}
