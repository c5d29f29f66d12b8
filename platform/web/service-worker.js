// The site's service worker: this version of the site in a cache of its own,
// so that the installed app plays offline. The build writes in VERSION (a
// digest of the files) and FILES, so that any change to the site is a new
// worker, which the browser finds on the next visit.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `mothership-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past the HTTP cache: this version's files, not the last one's.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

// The new version takes over at once, and the old one's cache goes.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('mothership-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The site from the cache; anything else (a recording to replay) from the
// network. A network that cannot be reached is an answer, not a rejected
// promise, which each engine would word (and log) its own way: the page
// (page/recordings.js) knows it by its header.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address may carry a query, such as ?replay=NAME.
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (kept) return kept;
    try {
      return await fetch(request);
    } catch {
      return new Response('The network cannot be reached.', {
        status: 503, statusText: 'Service Unavailable',
        headers: { 'Content-Type': 'text/plain; charset=utf-8', 'X-Mothership-Offline': '1' },
      });
    }
  })());
});
