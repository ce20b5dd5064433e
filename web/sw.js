// The page's service worker: it keeps the page's files, so that after the
// first visit the page opens and converses without the network. The build
// writes its version and the list of its files in here, so each build is a
// new worker with a cache of its own. A new worker fetches its files in the
// background and takes over only once no page of the old build is open:
// the next visit. A page never gets files of two builds.
const version = '@PAGE_VERSION@';
const programFiles = [@PAGE_FILES@];
// Knowledge bases a host puts beside the page (mirdlek.dat, or one named in
// ?kb=) may change without a new build: they are asked for afresh while
// the network answers, and kept for when it does not.
const isKnowledgeBase = (url) => url.pathname.endsWith('.dat');
// Only the page, its files and the knowledge bases beside it are the
// worker's: whatever else the host serves in the folder is left alone.
const folder = new URL('./', self.location).pathname;
// The cache is the build's own and the folder's: pages in other folders of
// the same host keep theirs.
const cachePrefix = 'mirdlek ' + folder + ' ';
const cacheName = cachePrefix + version;
const nameIn = (url) => url.pathname.startsWith(folder) ? url.pathname.slice(folder.length) : null;
const pageNames = ['', 'index.html'];
const programNames = programFiles.map((file) => file.split('?')[0]);

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(programFiles)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
           .map((name) => caches.delete(name)))));
});

async function fromNetworkKeeping(request) {
  const cache = await caches.open(cacheName);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const kept = await cache.match(request);
    if (kept) return kept;
    throw error;
  }
}

// The page itself is kept once, as index.html, whatever its address asks
// (the folder, ?kb=...).
async function fromCache(request, name) {
  const cache = await caches.open(cacheName);
  const kept = pageNames.includes(name) ? await cache.match('index.html') : await cache.match(request);
  return kept ?? fromNetworkKeeping(request);
}

// A page opened before the worker took charge fetched its knowledge base
// past it; it names the file, and the worker keeps a copy.
self.addEventListener('message', (event) => {
  const url = new URL(String(event.data?.keep), self.location);
  const name = nameIn(url);
  if (url.origin === self.location.origin && name && !name.includes('/') && isKnowledgeBase(url))
    event.waitUntil(fromNetworkKeeping(new Request(url)).catch(() => {}));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const name = nameIn(url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || name === null ||
      name.includes('/'))
    return;
  if (isKnowledgeBase(url)) event.respondWith(fromNetworkKeeping(event.request));
  else if (pageNames.includes(name) || programNames.includes(name))
    event.respondWith(fromCache(event.request, name));
});
