// The authors' checker beside the consultant: a module of its own with its
// commonest words, fetched the first time a visitor opens a knowledge base
// or once the page is idle after the first screen, so that the first load
// is the consultant alone; the rarer words only once a check asks for
// them. files.json names its files. Every allocation asked of the module
// is tested, and what does not fit is refused.

var pageChecker = (() => {
  const kFileList = 'files.json';
  // What mirdlek_check gives when it looks for words of the rarer sizes,
  // which the module does not hold yet.
  const kAsksRarerWords = -2;
  let loading = null;
  let rarerLoading = null;

  // Every file of the program is asked for with the build's version
  // (index.html), so that no cache pairs one build's page with another's
  // checker.
  const versioned = (name) => name + '?v=' + globalThis.mirdlekVersion;

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = versioned(src);
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + src));
      document.head.appendChild(script);
    });
  }

  async function fetchBytes(name) {
    const response = await fetch(versioned(name));
    if (!response.ok) throw new Error('cannot load ' + name);
    return response;
  }

  // The word list as shipped, gzipped; unpacked here unless the host
  // already did (a host may serve a .gz file as gzip-encoded text).
  async function fetchWords(name) {
    const packed = new Uint8Array(await (await fetchBytes(name)).arrayBuffer());
    if (packed[0] !== 0x1f || packed[1] !== 0x8b) return packed;
    const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(unpacked).arrayBuffer());
  }

  // Copies bytes into the module's memory; 0 when they do not fit.
  function copyIn(module, bytes) {
    const pointer = module._malloc(Math.max(1, bytes.length));
    if (pointer) module.HEAPU8.set(bytes, pointer);
    return pointer;
  }

  function copyString(module, text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    if (pointer) module.stringToUTF8(text, pointer, size);
    return pointer;
  }

  // Hands a word list to the module; throws when it does not fit.
  function addWords(checker, words) {
    const pointer = copyIn(checker, words);
    const added = pointer && checker._mirdlek_add_common_words(pointer, words.length);
    if (pointer) checker._free(pointer);
    if (!added) throw new Error('the common-word list does not fit in memory');
  }

  async function start() {
    const list = await (await fetchBytes(kFileList)).json();
    const files = list.checker;
    // Not destructured: the build's minifier drops a destructuring
    // declaration and leaves its names undefined.
    const fetched = await Promise.all([
      fetchBytes(files.module).then((response) => response.arrayBuffer()),
      fetchWords(files.words),
      loadScript(files.script),
    ]);
    const module = fetched[0];
    const words = fetched[1];
    const checker = await globalThis.mirdlekChecker({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((result) => receive(result.instance));
        return {};
      },
    });
    addWords(checker, words);
    checker.rarerWords = list.whenAsked.rarerWords;
    return checker;
  }

  // The rarer words, fetched and added once; a failed fetch is tried
  // again next time.
  function addRarerWords(checker) {
    if (!rarerLoading) {
      rarerLoading = fetchWords(checker.rarerWords).then((words) => addWords(checker, words))
        .catch((error) => { rarerLoading = null; throw error; });
    }
    return rarerLoading;
  }

  // The checker, fetched once; a failed fetch is tried again next time.
  function load() {
    if (!loading) loading = start().catch((error) => { loading = null; throw error; });
    return loading;
  }

  // The checker on bytes: {findings: [{line, text}]}, or {findings: null}
  // when the file or what the check needs does not fit in memory, or
  // {asksRarerWords: true} when the module must be given those first.
  function check(checker, name, bytes, hour) {
    const pointer = copyIn(checker, bytes);
    const namePointer = pointer && copyString(checker, name);
    let count = -1;
    if (namePointer) count = checker._mirdlek_check(pointer, bytes.length, hour, namePointer);
    if (namePointer) checker._free(namePointer);
    if (pointer) checker._free(pointer);
    if (count === kAsksRarerWords) return { asksRarerWords: true };
    if (count < 0) return { findings: null };
    const findings = [];
    for (let i = 0; i < count; ++i)
      findings.push({ line: checker._mirdlek_finding_line(i),
                      text: checker.UTF8ToString(checker._mirdlek_finding_text(i)) });
    return { findings };
  }

  function tooLarge(checker, name) {
    const namePointer = copyString(checker, name);
    if (!namePointer) return name + ' does not fit in memory';
    const text = checker.UTF8ToString(checker._mirdlek_too_large(namePointer));
    checker._free(namePointer);
    return text;
  }

  return {
    load,
    // After the first screen, the checker is fetched while nothing else
    // is to be done.
    loadWhenIdle() {
      const idle = globalThis.requestIdleCallback || ((callback) => setTimeout(callback, 0));
      idle(() => load().catch(() => {}));
    },
    // A file the visitor opened: {bytes, findings} when it was read (the
    // findings null when they do not fit in memory), or {problem} saying
    // why it could not be read.
    async open(file, hour) {
      let checker;
      try {
        checker = await load();
      } catch (error) {
        return { problem: 'The file ' + file.name + ' was not opened: the checker could not be loaded (' +
                          error.message + ').' };
      }
      if (file.size > checker._mirdlek_largest_file())
        return { problem: 'The file could not be read: ' + tooLarge(checker, file.name) + '.' };
      let bytes;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        return { problem: 'The file ' + file.name + ' could not be read (' + error.message + ').' };
      }
      let checked = check(checker, file.name, bytes, hour);
      if (checked.asksRarerWords) {
        try {
          await addRarerWords(checker);
        } catch (error) {
          return { problem: 'The file ' + file.name + ' was not opened: the checker could not be loaded (' +
                            error.message + ').' };
        }
        checked = check(checker, file.name, bytes, hour);
      }
      return Object.assign({ bytes }, checked);
    },
  };
})();
