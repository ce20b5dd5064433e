// The page's service worker: it keeps the page's files, so that after the
// first visit the page opens and converses without the network. The build
// writes its version and the list of its files in here, so each build is a
// new worker with a cache of its own. A new worker fetches its files in the
// background and takes over only once no page of the old build is open:
// the next visit. A page never gets files of two builds.
const version = '@PAGE_VERSION@';
const programFiles = [@PAGE_FILES@];
const cacheName = 'mirdlek-' + version;
// Knowledge bases a host puts beside the page (mirdlek.dat, or one named in
// ?kb=) may change without a new build: they are asked for afresh while
// the network answers, and kept for when it does not.
const isKnowledgeBase = (url) => url.pathname.endsWith('.dat');

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(['./', ...programFiles])));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith('mirdlek-') && name !== cacheName)
           .map((name) => caches.delete(name)))));
});

async function fromNetworkKeeping(request) {
  const cache = await caches.open(cacheName);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const kept = await cache.match(request, { ignoreSearch: false });
    if (kept) return kept;
    throw error;
  }
}

async function fromCache(request) {
  const cache = await caches.open(cacheName);
  // The page itself is kept once, whatever its address asks (?kb=...).
  const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
  return kept ?? fromNetworkKeeping(request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(isKnowledgeBase(url) ? fromNetworkKeeping(event.request)
                                         : fromCache(event.request));
});
