// The page around the consultant: the console's cells, the keyboard, the
// clock and the waits that the browser backend awaits, the controls (open a
// knowledge base, restart, save the log), the conversation as text for
// reading, copying and screen readers, and the page's files kept for use
// offline. Appended to the module.

var mirdlekPage = (() => {
  const kColumns = 80;
  const kRows = 25;
  const kKnowledgeBase = 'mirdlek.dat';
  const kLog = 'mirdlek.log';
  // Waits that follow one another this closely are timed from the due time
  // of the one before rather than from when the page got round to the next,
  // so that the typing keeps its pace over a whole reply.
  const kChainedWaitMs = 20;
  // Key codes as the browser backend reads them (see browser_backend.h).
  const kEnd = -1;
  const kExtended = 256;
  const kSpecialKeys = {
    Enter: 13, Escape: 27, Backspace: 8,
    Home: kExtended + 71, ArrowLeft: kExtended + 75, ArrowRight: kExtended + 77,
    End: kExtended + 79, Delete: kExtended + 83,
  };

  const $ = (id) => document.getElementById(id);
  const consoleBox = $('console');
  const screenBox = $('screen');
  const keyField = $('keys');
  const status = $('status');

  // The clock: the browser's own, or a virtual one that a test installs
  // before the page loads (globalThis.mirdlekTestClock = {start: ms since
  // 1970}), whose waits end at once and move it on by their length.
  const clock = (() => {
    const test = globalThis.mirdlekTestClock;
    if (test) {
      let virtualMs = test.start;
      const channel = new MessageChannel();
      const due = [];
      channel.port1.onmessage = () => due.shift()();
      return {
        now: () => new Date(virtualMs),
        wait(ms, done) {
          let cancelled = false;
          due.push(() => {
            if (cancelled) return;
            virtualMs += ms;
            done();
          });
          channel.port2.postMessage(0);
          return () => { cancelled = true; };
        },
      };
    }
    let lastDue = -Infinity;
    return {
      now: () => new Date(),
      wait(ms, done) {
        const now = performance.now();
        const from = now - lastDue < kChainedWaitMs ? lastDue : now;
        lastDue = from + ms;
        const id = setTimeout(done, Math.max(0, lastDue - now));
        return () => clearTimeout(id);
      },
    };
  })();

  // The console's cells as the page last drew them: a byte and a colour
  // pair (text colour in the low four bits) each, row by row, and the
  // cursor's cell. Each row is drawn as runs of cells of one colour pair in
  // the console's font; a cell whose glyph that font may lack, and the
  // cursor's cell, stand in a cell-wide box of their own, so that the
  // columns line up whichever font draws the glyph. Drawing a row costs the
  // browser far less than a box per cell would.
  const bytes = new Uint8Array(kColumns * kRows).fill(32);
  const colours = new Uint8Array(kColumns * kRows).fill(7);
  const rows = [];
  const glyphs = [];
  let cursorIndex = -1;
  for (let r = 0; r < kRows; ++r) {
    const row = document.createElement('div');
    row.className = 'row';
    screenBox.appendChild(row);
    rows.push(row);
  }

  const inBox = (byte) => byte < 32 || byte > 126;
  const rowOf = (index) => (index / kColumns) | 0;
  // Which rows a draw must draw again: one array, cleared at each draw.
  const dirtyRows = new Uint8Array(kRows);
  // The class names of each colour pair, made once.
  const colourClasses = [];
  for (let colour = 0; colour < 256; ++colour) colourClasses.push('f' + (colour & 15) + ' b' + (colour >> 4));
  function drawRow(r) {
    const spans = [];
    const rowStart = r * kColumns;
    let c = 0;
    while (c < kColumns) {
      const index = rowStart + c;
      const colour = colours[index];
      const span = document.createElement('span');
      if (inBox(bytes[index]) || index === cursorIndex) {
        span.className = colourClasses[colour] + (index === cursorIndex ? ' cell cursor' : ' cell');
        span.textContent = glyphs[bytes[index]];
        ++c;
      } else {
        span.className = colourClasses[colour];
        const start = c;
        for (; c < kColumns; ++c) {
          const i = rowStart + c;
          if (colours[i] !== colour || inBox(bytes[i]) || i === cursorIndex) break;
        }
        // Bytes 32-126 are their own characters.
        span.textContent = String.fromCharCode.apply(null, bytes.subarray(rowStart + start, rowStart + c));
      }
      spans.push(span);
    }
    rows[r].replaceChildren(...spans);
    // The row is a whole number of pixels wide, a little wider than its 80
    // cells: the last cell's background fills the rest.
    rows[r].className = 'row b' + (colours[rowStart + kColumns - 1] >> 4);
  }

  // The run's state: keys typed and not yet read, the wait or key read in
  // progress, and whether the visitor has ended the run.
  let keys = [];
  let keyWaiter = null;
  let sleeper = null;
  let ended = false;
  let endedBy = '';

  function pushKey(code) {
    if (ended || !running) return;
    if (keyWaiter) {
      const resolve = keyWaiter;
      keyWaiter = null;
      resolve(code);
    } else {
      keys.push(code);
    }
  }

  // Ends the run at the wait or key read where it stands.
  function endRun(reason) {
    if (ended) return;
    ended = true;
    endedBy = reason;
    if (keyWaiter) {
      const resolve = keyWaiter;
      keyWaiter = null;
      resolve(kEnd);
    }
    if (sleeper) {
      // Not destructured: the build's minifier drops a destructuring
      // declaration here and leaves its names undefined.
      const waiting = sleeper;
      sleeper = null;
      waiting.cancel();
      waiting.resolve(1);
    }
  }

  // What the text field delivers: typed, composed and pasted text. A line
  // end is Enter, as a pasted one is on a terminal; a tab is the tab key;
  // a character gives the byte the code page shows it as, or nothing.
  function bytesOf(text) {
    const typed = [];
    for (const ch of text.replace(/\r?\n/g, '\r')) {
      if (ch === '\r' || ch === '\t') {
        typed.push(ch.charCodeAt(0));
      } else {
        const byte = Module._mirdlek_typed_byte(ch.codePointAt(0));
        if (byte >= 0) typed.push(byte);
      }
    }
    return typed;
  }
  const typeText = (text) => bytesOf(text).forEach(pushKey);

  // The field holds one selected blank, which what is typed replaces: a
  // selection shows no caret, and a caret would blink, waking the page
  // twice a second while it waits for a key. A phone's keyboard also needs
  // something there to delete, or its Backspace sends nothing at all.
  const kPlaceholder = ' ';
  function resetField() {
    keyField.value = kPlaceholder;
    keyField.select();
  }

  // A word being composed (as a phone's keyboard does with every word, its
  // keys reporting key code 229) is typed as it grows: the line gets the
  // bytes that differ from those it already has of the word, after as many
  // Backspaces as take the rest back. At the composition's end the field
  // starts afresh.
  let composedBytes = [];
  function typeComposition(text) {
    const bytes = bytesOf(text);
    let same = 0;
    while (same < bytes.length && same < composedBytes.length && bytes[same] === composedBytes[same]) ++same;
    for (let i = same; i < composedBytes.length; ++i) pushKey(kSpecialKeys.Backspace);
    bytes.slice(same).forEach(pushKey);
    composedBytes = bytes;
  }
  function endComposition() {
    typeComposition(keyField.value);
    composedBytes = [];
    resetField();
  }

  keyField.addEventListener('keydown', (event) => {
    if (event.isComposing || event.keyCode === 229) return;
    const plain = !event.altKey && !event.metaKey;
    // Ctrl-C and Ctrl-\ end the run, as they do on the terminal.
    if (event.ctrlKey && plain && ['c', 'C', '\\'].includes(event.key)) {
      event.preventDefault();
      endRun(event.key === '\\' ? 'ctrl-\\' : 'ctrl-c');
      return;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const code = kSpecialKeys[event.key];
    if (code === undefined) return;
    event.preventDefault();
    pushKey(code);
  });
  // Edits that come without a key the page knows (a phone's keyboard
  // reports key code 229 for all of them): deleting and a new line are the
  // console's keys; text arrives as input below.
  const kEditKeys = {
    deleteContentBackward: kSpecialKeys.Backspace,
    deleteContentForward: kSpecialKeys.Delete,
    insertLineBreak: kSpecialKeys.Enter,
    insertParagraph: kSpecialKeys.Enter,
  };
  keyField.addEventListener('beforeinput', (event) => {
    const code = kEditKeys[event.inputType];
    if (code === undefined || event.isComposing) return;
    event.preventDefault();
    pushKey(code);
  });
  // What was typed or pasted replaced the whole field; a deletion (a cut,
  // say) types nothing.
  keyField.addEventListener('input', (event) => {
    if (event.isComposing || event.inputType === 'insertCompositionText') {
      typeComposition(keyField.value);
      return;
    }
    const text = keyField.value;
    resetField();
    if (event.inputType.startsWith('insert')) typeText(text);
  });
  keyField.addEventListener('compositionend', endComposition);
  keyField.addEventListener('focus', () => {
    consoleBox.classList.add('focused');
    resetField();
  });
  keyField.addEventListener('blur', () => consoleBox.classList.remove('focused'));
  consoleBox.addEventListener('mousedown', (event) => {
    event.preventDefault();
    keyField.focus();
  });

  // The console at the largest size that fits the window, its rows a whole
  // number of pixels high. Beside it, when there are findings on a wide
  // enough window, their column; below it, the controls (on a window too
  // low for both, below the fold). On a tall narrow window, a phone's, 80
  // columns across the short side would be too small to read: there the
  // console is turned to run along the long side, and a hint says to turn
  // the phone.
  const frame = $('frame');
  const report = $('report');
  const turnHint = $('turn-hint');
  const kMargin = 24;
  const kBelowConsole = 110;
  const kLowWindow = 500;
  const kReportColumn = 300;
  const kWideForReport = 900;
  const kNarrowWindow = 600;
  let columnsPerRowHeight = 0;
  // 80 columns' width over one row's height, in the console's font (its
  // size is the row's height over 1.2). Measured on a canvas, which lays
  // nothing out: text on the page would force a layout before the first
  // frame. The font is the one the console's style names.
  function measureColumns() {
    const context = document.createElement('canvas').getContext('2d');
    context.font = '100px ' + getComputedStyle(consoleBox).fontFamily;
    return context.measureText(' '.repeat(kColumns)).width / 120;
  }
  function fit() {
    if (!columnsPerRowHeight) columnsPerRowHeight = measureColumns();
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    const turned = width < kNarrowWindow && height > width;
    const besideReport = !report.hidden && width >= kWideForReport ? kReportColumn : 0;
    const below = height < kLowWindow ? 0 : kBelowConsole + (turned ? 40 : 0);
    const across = width - kMargin - besideReport;
    const along = height - kMargin - below;
    // Not destructured: the build's minifier would leave the names undefined.
    const roomWidth = turned ? along : across;
    const roomHeight = turned ? across : along;
    const row = Math.max(6, Math.floor(Math.min(roomHeight / kRows, roomWidth / columnsPerRowHeight)));
    consoleBox.style.setProperty('--row', row + 'px');
    const consoleWidth = Math.ceil(row * columnsPerRowHeight) + 1;
    consoleBox.style.setProperty('--width', consoleWidth + 'px');
    const consoleHeight = row * kRows;
    frame.style.width = (turned ? consoleHeight : consoleWidth) + 'px';
    frame.style.height = (turned ? consoleWidth : consoleHeight) + 'px';
    consoleBox.style.transform = turned ? `translateX(${consoleHeight}px) rotate(90deg)` : '';
    consoleBox.classList.toggle('turned', turned);
    turnHint.hidden = !turned;
  }
  window.addEventListener('resize', fit);
  // Fitted at once, so that the first screen's cells, drawn into a console
  // of its final size, are laid out only once, for the frame.
  fit();

  // The knowledge base the runs use, its name, and the run in progress.
  let kbBytes = null;
  let kbName = kKnowledgeBase;
  let running = null;

  function say(text) {
    status.textContent = text;
  }

  // The conversation as text, as the engine tells it: each question as it
  // is sent, each reply once it has been typed out in full (never letter
  // by letter). Both go into the transcript, which can be read and copied,
  // and into the live region that screen readers announce politely.
  const transcript = $('transcript');
  const announcer = $('announcer');
  let unsavedQuestions = false;
  function tell(line, announcement) {
    const item = document.createElement('li');
    item.textContent = line;
    transcript.appendChild(item);
    announcer.textContent = announcement;
  }

  function putKnowledgeBase() {
    pageFiles.remove(kKnowledgeBase);
    if (kbBytes) pageFiles.put(kKnowledgeBase, kbBytes);
  }

  // Ends the run in progress, if any, and starts a new one on the current
  // knowledge base. The log goes on from run to run, as in a folder.
  // A restart under way: it ends the old run, then starts the new one. A
  // second press meanwhile starts no second run beside it.
  let restarting = false;

  async function restart() {
    if (restarting) return;
    restarting = true;
    try {
      if (running) {
        endRun('restart');
        await running;
      }
    } catch (error) {
      restarting = false;
      throw error;
    }
    putKnowledgeBase();
    keys = [];
    ended = false;
    endedBy = '';
    say(kbBytes ? 'Talking with ' + kbName + '. Type a question and press Enter; Ctrl-C ends the conversation.'
                : 'No knowledge base could be read: open one of your own.');
    // Focused before the run draws its first screen, and without scrolling
    // the field into view (the console is where it was), which would lay
    // the page out before the frame does.
    keyField.focus({ preventScroll: true });
    // The run goes as far as its first wait before the call returns: the
    // first screen is drawn by then.
    running = ccall('mirdlek_run', null, [], [], { async: true });
    restarting = false;
    await running;
    running = null;
    if (endedBy === 'restart') return;
    say((endedBy.startsWith('ctrl-') ? 'The conversation was ended with ' +
                                         (endedBy === 'ctrl-c' ? 'Ctrl-C. ' : 'Ctrl-\\. ')
                                       : 'The conversation has ended. ') +
        'Press Restart to talk again, Save log to keep the transcript, or open another knowledge base.');
    document.body.dataset.run = 'ended';
  }

  function startRun() {
    delete document.body.dataset.run;
    restart().catch((error) => say('The consultant stopped: ' + error));
  }

  // The authors' checker on a file the visitor opened (checker.js): its
  // findings, with their lines, beside the console; or why the file could
  // not be read, the conversation going on as it was.
  function showFindings(name, findings) {
    const list = $('findings');
    list.replaceChildren();
    for (const finding of findings || []) {
      const item = document.createElement('li');
      item.textContent = finding.text;
      item.dataset.line = finding.line;
      item.className = / error: /.test(finding.text) ? 'error' : 'warning';
      list.appendChild(item);
    }
    const count = findings ? findings.length : -1;
    $('report-title').textContent =
        count < 0 ? name + ' is too large to check.'
        : count === 0 ? 'Check of ' + name + ': no findings.'
        : 'Check of ' + name + ': ' + count + (count === 1 ? ' finding' : ' findings') + ', by line.';
    report.hidden = false;
    fit();
  }

  function showProblem(problem) {
    $('findings').replaceChildren();
    $('report-title').textContent = problem;
    $('report').hidden = false;
    say(problem);
  }

  async function openFile(file) {
    const opened = await pageChecker.open(file, clock.now().getHours());
    if (opened.problem) {
      showProblem(opened.problem);
      return;
    }
    kbBytes = opened.bytes;
    kbName = file.name;
    showFindings(file.name, opened.findings);
    startRun();
  }

  $('kb-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openFile(file);
  });
  // The file picker is opened by a button of its own, which the keyboard
  // reaches as it does the others.
  $('open-kb').addEventListener('click', () => $('kb-file').click());
  // A file dropped anywhere on the page is taken as the knowledge base:
  // the browser would otherwise open it in the page's place, and the
  // conversation and its log would be gone. Nothing else dropped opens.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
  $('restart').addEventListener('click', startRun);

  // The log as the program wrote it, byte for byte.
  $('save-log').addEventListener('click', () => {
    keyField.focus();
    const log = pageFiles.get(kLog);
    if (!log) {
      say('There is no log yet: the conversation has not started.');
      return;
    }
    const blob = new Blob([log], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = kLog;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
    unsavedQuestions = false;
  });

  // A reload or close would throw away a conversation that was not saved:
  // the browser asks first.
  window.addEventListener('beforeunload', (event) => {
    if (!unsavedQuestions) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // The page's files are kept by a service worker, so that after the first
  // visit it works without the network. A new build is fetched in the
  // background and takes over at the next visit.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      // On the first visit the knowledge base came before the worker: it is
      // handed the name, to keep a copy of its own.
      const firstVisit = !navigator.serviceWorker.controller;
      if (firstVisit && firstKnowledgeBase.served) {
        navigator.serviceWorker.ready.then((registration) =>
          registration.active.postMessage({ keep: firstKnowledgeBase.name }));
      }
      navigator.serviceWorker.register('sw.js?v=' + globalThis.mirdlekVersion).then((registration) => {
        registration.addEventListener('updatefound', () => {
          if (!navigator.serviceWorker.controller) return;
          const update = registration.installing;
          update.addEventListener('statechange', () => {
            if (update.state === 'installed')
              say('A new version of the page is ready: it is used the next time the page is opened.');
          });
        });
      }, () => {});
    });
  }

  // The knowledge base to start with, which the page began to fetch.
  const firstKnowledgeBase = globalThis.mirdlekFirstKb;
  kbName = firstKnowledgeBase.name;

  Module.onRuntimeInitialized = async () => {
    for (let b = 0; b < 256; ++b) glyphs.push(UTF8ToString(Module._mirdlek_glyph(b)));
    kbBytes = await firstKnowledgeBase.bytes;
    startRun();
    pageChecker.loadWhenIdle();
  };

  // The first screen is drawn into the console, which took the keys as the
  // run began.
  function showFirstScreen() {
    performance.mark('mirdlek-first-screen');
  }

  return {
    // Moves rows top..bottom (1-based) up by one, the top row coming in
    // at the bottom: a scroll, which the cells then redraw over.
    moveRows(top, bottom) {
      // The cursor's mark would move with its row while the cursor stays:
      // it comes off first, and the draw that follows puts it where the
      // cursor then stands.
      const cursorRow = rowOf(cursorIndex) + 1;
      if (cursorIndex >= 0 && cursorRow >= top && cursorRow <= bottom) {
        cursorIndex = -1;
        drawRow(cursorRow - 1);
      }
      const moved = rows.splice(top - 1, 1)[0];
      rows.splice(bottom - 1, 0, moved);
      screenBox.insertBefore(moved, rows[bottom] || null);
      const first = (top - 1) * kColumns;
      const end = bottom * kColumns;
      for (const cells of [bytes, colours]) {
        const topRow = cells.slice(first, first + kColumns);
        cells.copyWithin(first, first + kColumns, end);
        cells.set(topRow, end - kColumns);
      }
    },
    // Each packed cell: index (11 bits), byte (8), text colour (4),
    // background (4). Only the rows that changed are drawn again.
    draw(changed, cursor) {
      const dirty = dirtyRows.fill(0);
      for (let k = 0; k < changed.length; ++k) {
        const packed = changed[k];
        const index = packed & 0x7ff;
        bytes[index] = (packed >>> 11) & 0xff;
        colours[index] = ((packed >>> 19) & 15) | (((packed >>> 23) & 15) << 4);
        dirty[rowOf(index)] = 1;
      }
      if (cursor !== cursorIndex) {
        if (cursorIndex >= 0 && cursorIndex < kColumns * kRows) dirty[rowOf(cursorIndex)] = 1;
        cursorIndex = cursor;
        if (cursor >= 0 && cursor < kColumns * kRows) dirty[rowOf(cursor)] = 1;
      }
      for (let r = 0; r < kRows; ++r) if (dirty[r]) drawRow(r);
      if (!performance.getEntriesByName('mirdlek-first-screen').length) showFirstScreen();
    },
    bell() {
      consoleBox.classList.add('bell');
      setTimeout(() => consoleBox.classList.remove('bell'), 120);
    },
    nextKey() {
      if (ended) return kEnd;
      if (keys.length) return keys.shift();
      return new Promise((resolve) => { keyWaiter = resolve; });
    },
    // 0 when the wait is over, 1 when the visitor ended the run during it.
    sleep(ms) {
      if (ended) return 1;
      return new Promise((resolve) => {
        const cancel = clock.wait(ms, () => {
          sleeper = null;
          resolve(0);
        });
        sleeper = { cancel, resolve };
      });
    },
    now: () => clock.now(),
    questionSent(text) {
      unsavedQuestions = true;
      tell('Question? ' + text, text);
    },
    replyTyped(name, text) {
      tell(name + '> ' + text, text);
    },
  };
})();
