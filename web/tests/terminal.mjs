// The terminal program in a real terminal: a detached tmux session of 80x25
// on a private socket, in a scratch folder, with the clock fixed at
// 2024-03-07 09:05:00 and sped up twenty times by faketime.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, copyFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// This file's folder (import.meta.dirname is not in Node.js 18, Debian 12's).
const here = path.dirname(fileURLToPath(import.meta.url));
const program = process.env.MIRDLEK ?? path.resolve(here, '../../build/mirdlek');
const fakeTime = '@2024-03-07 09:05:00 x20';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const quoted = (text) => `'${text.replaceAll("'", "'\\''")}'`;

// The variables faketime itself would set, for the program's environment.
function fakeTimeVariables() {
  const env = execFileSync('faketime', ['-f', fakeTime, 'env'], { encoding: 'utf8' });
  return env.split('\n').filter((line) => /^(LD_PRELOAD|FAKETIME[A-Z_]*)=/.test(line) &&
                                          !line.startsWith('FAKETIME_SHARED='));
}

export class Terminal {
  // Starts the program on a copy of the knowledge base at `kbPath`.
  constructor(kbPath) {
    this.dir = mkdtempSync(path.join(os.tmpdir(), 'mirdlek-web-term-'));
    this.socket = path.basename(this.dir);
    copyFileSync(kbPath, path.join(this.dir, 'mirdlek.dat'));
    writeFileSync(path.join(this.dir, 'run.sh'), [
      'export TZ=UTC',
      `env ${fakeTimeVariables().map(quoted).join(' ')} ${quoted(program)}`,
      'echo $? > status',
      'sleep 600',
    ].join('\n') + '\n');
    this.tmux('start-server', ';', 'set', '-g', 'status', 'off', ';', 'set', '-g', 'history-limit', '1000',
              ';', 'new-session', '-d', '-s', 'main', '-x', '80', '-y', '25', '-c', this.dir,
              `bash ${quoted(path.join(this.dir, 'run.sh'))}`);
  }

  tmux(...args) {
    return execFileSync('tmux', ['-L', this.socket, '-f', '/dev/null', ...args], { encoding: 'utf8' });
  }

  keys(...names) { this.tmux('send-keys', '-t', 'main', ...names); }
  type(text) { this.tmux('send-keys', '-t', 'main', '-l', '--', text); }

  // The screen's rows, trailing blanks removed; with `history`, the rows
  // scrolled off the top come first.
  screenLines({ history = false } = {}) {
    const args = ['capture-pane', '-p', '-t', 'main', ...(history ? ['-S', '-'] : [])];
    return this.tmux(...args).replace(/\n$/, '').split('\n').map((line) => line.replace(/ +$/, ''));
  }

  lastLine() {
    return this.screenLines().filter((line) => line !== '').at(-1) ?? '';
  }

  async waitForPrompt(timeout = 30000) {
    const deadline = Date.now() + timeout;
    while (this.lastLine() !== 'Question?') {
      if (Date.now() > deadline || this.ended()) throw new Error(`terminal: no prompt; the screen reads\n${this.screenLines().join('\n')}`);
      await sleep(20);
    }
  }

  async waitForEnd(timeout = 30000) {
    const deadline = Date.now() + timeout;
    while (!this.ended()) {
      if (Date.now() > deadline) throw new Error(`terminal: the run did not end; the screen reads\n${this.screenLines().join('\n')}`);
      await sleep(20);
    }
  }

  ended() { return existsSync(path.join(this.dir, 'status')); }

  log() { return readFileSync(path.join(this.dir, 'mirdlek.log')); }

  close() {
    try {
      this.tmux('kill-server');
    } catch {
      // already gone
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}
