// Keeps the page's files for offline use. The build writes the version (from the files' contents)
// and the list; a new version is a new worker, which keeps the new files, then drops the old ones.
const VERSION = '@KELVORAN_SITE_VERSION@';
const FILES = [@KELVORAN_SITE_FILES@];
// Kept once the page first asks for them (the servings, which a first visit does not need).
const LATER = new Set([@KELVORAN_SITE_LATER@].map((file) => new URL(file, self.location).pathname));
const CACHE = `kelvoran-${VERSION}`;

self.addEventListener('install', (event) => {
  // no-cache: the files of this version from the server (revalidated), never older ones from the HTTP cache.
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // A visit with any query (?q=...) is the page itself.
    const kept = request.mode === 'navigate' ? await cache.match('./') : await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    const answer = await fetch(request);
    if (answer.ok && LATER.has(new URL(request.url).pathname)) await cache.put(request, answer.clone());
    return answer;
  })());
});
