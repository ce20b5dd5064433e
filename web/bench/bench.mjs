// make bench-web: the page's figures, served from 127.0.0.1 and measured in
// headless chromium in one run, each time figure beside a reference page
// measured in the same run: plain HTML showing the same console and
// greeting, and the same console changing one cell every 90 ms. Prints a
// table and exits non-zero when a goal is missed. MIRDLEK_BENCH_PACE=short
// types a shorter conversation.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants as zlibConstants, gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve, testStart, webOut, waitForEnd, waitForPrompt } from '../tests/support.mjs';

const short = process.env.MIRDLEK_BENCH_PACE === 'short';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Questions to the bundled example whose replies add up to about a
// thousand typed characters, the greeting included; all typed at once, so
// that they wait their turn and no human pause is timed.
const questions = [
  'my printer will not print', 'no', 'my computer froze', 'what time is it',
  'i think it is haunted', 'the screen is black', 'my computer is very slow',
  'the wifi is not working', 'i deleted a file by mistake', 'my mouse is stuck', 'thank you', 'bye',
];
const shortQuestions = ['my printer will not print', 'bye'];

// Watches the page from before its scripts run: every timer and animation
// frame it asks for, each timer's lateness against its due time, the
// moment the first screen is painted and the moment the run ends.
function instrument() {
  const seen = { timers: 0, frames: 0, lateness: [], firstWait: null, firstPaint: null, ended: null };
  globalThis.benchSeen = seen;
  const setTimer = globalThis.setTimeout;
  globalThis.setTimeout = (callback, delay = 0, ...rest) => {
    ++seen.timers;
    const due = performance.now() + Math.max(0, delay);
    if (seen.firstWait === null) seen.firstWait = performance.now();
    return setTimer(() => {
      seen.lateness.push(performance.now() - due);
      callback(...rest);
    }, delay);
  };
  const frame = globalThis.requestAnimationFrame;
  globalThis.requestAnimationFrame = (callback) => { ++seen.frames; return frame(callback); };
  const interval = globalThis.setInterval;
  globalThis.setInterval = (...args) => { ++seen.timers; return interval(...args); };
  new MutationObserver(() => {
    const box = document.getElementById('console');
    if (seen.firstPaint === null && box && box.textContent.includes('Korvath')) {
      seen.firstPaint = -1;
      frame(() => { seen.firstPaint = performance.now(); });
    }
    if (seen.ended === null && document.body?.dataset.run === 'ended') seen.ended = performance.now();
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
}

// CPU seconds used so far by a process and all its descendants.
function treeCpuSeconds(rootPid) {
  const tick = 100;
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(name), { ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = stats.get(p)?.ppid ?? 0) if (p === rootPid) return true;
    return false;
  };
  for (const [pid, { cpu }] of stats) if (inTree(pid)) total += cpu;
  return total / tick;
}

async function newPage(browser, url, { virtual }) {
  const context = await browser.newContext({ timezoneId: 'UTC', acceptDownloads: true });
  const page = await context.newPage();
  await page.addInitScript(instrument);
  if (virtual) await page.addInitScript((start) => { globalThis.mirdlekTestClock = { start }; }, testStart);
  return page;
}

const rows = [];
function figure(name, measured, goal, met) {
  rows.push({ name, measured, goal, met });
}

// The reference pages, made from the page's own first screen: index.html
// with its scripts left out and the console's rows as the page drew them,
// still (the first screen) or with one cell changed every 90 ms the way the
// page draws, a row's runs replaced (the least the browser can be asked to
// do while a reply is typed).
const references = {};
function referencePages(consoleRows) {
  const html = readFileSync(path.join(webOut, 'index.html'), 'utf8')
    .replace(/<script\b[\s\S]*?<\/script>/g, '')
    .replace(/(<div id="console"[^>]*>)/, `$1${consoleRows}`);
  references['reference.html'] = html;
  references['reference-typing.html'] = html.replace('</body>', `<script>
let i = 0;
const row = document.querySelectorAll('#console .row')[24];
(function next() {
  const span = document.createElement('span');
  span.className = 'f7 b1';
  span.textContent = String.fromCharCode(65 + i++ % 26) + ' '.repeat(79);
  row.replaceChildren(span);
  setTimeout(next, 90);
})();
</script></body>`);
}

const server = await serve(references);
const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
const browserServer = await chromium.launchServer({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args });
const browser = await chromium.connect(browserServer.wsEndpoint());
try {
  // Sizes: the first load and what the checker fetches later, as files.json
  // lists them, gzipped and with brotli at their best levels.
  const files = JSON.parse(readFileSync(path.join(webOut, 'files.json'), 'utf8'));
  const packed = (names) => {
    let gzip = 0;
    let brotli = 0;
    for (const name of names) {
      const bytes = readFileSync(path.join(webOut, name));
      // A file stored packed (the word list) is sent as it is.
      const stored = name.endsWith('.gz');
      gzip += stored ? bytes.length : gzipSync(bytes, { level: 9 }).length;
      brotli += stored ? bytes.length
                       : brotliCompressSync(bytes, { params: { [zlibConstants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    }
    return { gzip, brotli, text: `${(gzip / 1000).toFixed(1)} kB gzip, ${(brotli / 1000).toFixed(1)} kB brotli` };
  };
  const firstLoad = packed(files.firstLoad);
  figure(`First load (${files.firstLoad.join(', ')})`, firstLoad.text, '<= 70 kB gzip', firstLoad.gzip <= 70000);
  // The checker's files, and the list that names them, which it fetches first.
  const checkerFiles = ['files.json', ...Object.values(files.checker)];
  const checker = packed(checkerFiles);
  figure(`The checker on top (${checkerFiles.join(', ')})`, checker.text, '<= 60 kB gzip', checker.gzip <= 60000);
  // The rarer words, which only a check that looks for a word in them fetches.
  const whenAsked = Object.values(files.whenAsked);
  figure(`Only for a check that asks for them (${whenAsked.join(', ')})`, packed(whenAsked).text, '-', true);

  // First screen: from navigation start to the frame after the banner was
  // drawn, medians of nine cold loads of the page and of the plain-HTML
  // reference, taken in turn. The reference is made from the page's own
  // first screen.
  {
    const page = await newPage(browser, server.url, { virtual: true });
    await page.goto(server.url);
    await page.waitForFunction(() => globalThis.benchSeen.firstPaint > 0);
    referencePages(await page.$$eval('#console .row', (rows) => rows.map((row) => row.outerHTML).join('')));
    await page.context().close();
  }
  const firstScreens = { page: [], reference: [] };
  for (let i = 0; i < 9; ++i)
    for (const [which, url] of [['page', server.url], ['reference', server.url + 'reference.html']]) {
      const page = await newPage(browser, url, { virtual: true });
      await page.goto(url);
      await page.waitForFunction(() => globalThis.benchSeen.firstPaint > 0);
      firstScreens[which].push(await page.evaluate(() => globalThis.benchSeen.firstPaint));
      await page.context().close();
    }
  const first = median(firstScreens.page);
  const firstReference = median(firstScreens.reference);
  figure('First screen after navigation start, median of 9: page / plain-HTML reference',
         `${first.toFixed(1)} ms / ${firstReference.toFixed(1)} ms = ${(first / firstReference).toFixed(2)}`,
         '<= 2', first / firstReference <= 2);

  // Waiting for a key: nothing scheduled, the main thread idle.
  {
    const page = await newPage(browser, server.url, { virtual: true });
    await page.goto(server.url);
    await waitForPrompt(page);
    await sleep(500);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const before = await page.evaluate(() => ({ ...globalThis.benchSeen, lateness: 0 }));
    const busyBefore = await task();
    const idleMs = 10000;
    await sleep(idleMs);
    const busy = (await task()) - busyBefore;
    const after = await page.evaluate(() => ({ ...globalThis.benchSeen, lateness: 0 }));
    const scheduled = after.timers - before.timers + after.frames - before.frames;
    const animations = await page.evaluate(() => document.getAnimations().length);
    figure('Waiting for a key: timers, frames and animations started in 10 s', `${scheduled + animations}`, '0',
           scheduled + animations === 0);
    const share = (busy * 1000) / idleMs;
    figure('Waiting for a key: main thread busy', `${(share * 100).toFixed(3)} %`, '< 0.1 %', share < 0.001);
    await page.context().close();
  }

  // The waits of the conversation, summed: the virtual clock moves only by them.
  const asked = short ? shortQuestions : questions;
  const typeAll = async (page) => {
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('EXPERT>'));
    await page.keyboard.type(asked.join('\n') + '\n');
  };
  let waits;
  let typedCharacters;
  {
    const page = await newPage(browser, server.url, { virtual: true });
    await page.goto(server.url);
    await typeAll(page);
    await waitForEnd(page, 60000);
    waits = (await page.evaluate(() => globalThis.mirdlekPage.now().getTime())) - testStart;
    const log = Buffer.from(await page.evaluate(() => [...pageFiles.get('mirdlek.log')])).toString('latin1');
    typedCharacters = [...log.matchAll(/^EXPERT> (.*?)\r\n\r\n(?=EXPERT> |Question> |$)/gms)]
      .map((match) => match[1].replace(/\*DELAY\*/gi, '').length).reduce((a, b) => a + b, 0);
    await page.context().close();
  }

  // The same conversation at the real pace, the browser's CPU time beside it.
  {
    const page = await newPage(browser, server.url, { virtual: false });
    await page.goto(server.url);
    await typeAll(page);
    const cpuBefore = treeCpuSeconds(browserServer.process().pid);
    const wallBefore = Date.now();
    await waitForEnd(page, waits * 2 + 60000);
    const cpu = treeCpuSeconds(browserServer.process().pid) - cpuBefore;
    const elapsed = (Date.now() - wallBefore) / 1000;
    const seen = await page.evaluate(() => globalThis.benchSeen);
    const wall = seen.ended - seen.firstWait;
    const lateness = median(seen.lateness.map(Math.abs));
    figure('Typing: median lateness of a wait against its due time', `${lateness.toFixed(2)} ms`, '<= 1 ms', lateness <= 1);
    figure(`Typing: wall time over the sum of the waits, ${typedCharacters} chars`,
           `${(wall / 1000).toFixed(2)} s / ${(waits / 1000).toFixed(2)} s = ${(wall / waits).toFixed(4)}`,
           '<= 1.01', wall / waits <= 1.01);
    await page.context().close();

    const baseline = await newPage(browser, server.url, { virtual: false });
    await baseline.goto(server.url + 'reference-typing.html');
    await sleep(1000);
    const baselineBefore = treeCpuSeconds(browserServer.process().pid);
    await sleep(Math.min(elapsed, 20) * 1000);
    const floor = (treeCpuSeconds(browserServer.process().pid) - baselineBefore) / Math.min(elapsed, 20);
    await baseline.context().close();
    const load = cpu / elapsed;
    figure('Typing: whole browser CPU, share of one core: page / reference changing a cell every 90 ms',
           `${(load * 100).toFixed(2)} % / ${(floor * 100).toFixed(2)} % = ${(load / floor).toFixed(2)}`,
           '<= 1.5', load / floor <= 1.5);
  }
} finally {
  await browser.close();
  await browserServer.close();
  await server.close();
}

const width = Math.max(...rows.map((row) => row.name.length));
console.log(`| ${'Figure'.padEnd(width)} | Measured | Goal | Met |`);
console.log(`|${'-'.repeat(width + 2)}|---|---|---|`);
for (const row of rows) console.log(`| ${row.name.padEnd(width)} | ${row.measured} | ${row.goal} | ${row.met ? 'yes' : 'no'} |`);
process.exit(rows.every((row) => row.met) ? 0 : 1);
