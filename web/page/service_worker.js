// Keeps the page's files for offline use. The build writes the version (from the files' contents)
// and the list; a new version is a new worker, which keeps the new files, then drops the old ones.
const VERSION = '@KELVORAN_SITE_VERSION@';
const FILES = [@KELVORAN_SITE_FILES@]; // each with the start of its SHA-256
// Kept once the page first asks for them (the servings, the list's changes: a first visit needs neither).
const LATER = new Set([@KELVORAN_SITE_LATER@].map((file) => new URL(file, self.location).pathname));
const CACHE = `kelvoran-${VERSION}`;

async function hashOf(response) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  return Array.from(digest.subarray(0, 8), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map(async ([file, hash]) => {
      // The copy the page has just loaded, where it is this version's (as its hash says): a first
      // visit downloads each file once. Else the server's, revalidated; a file of another version
      // (the site changed meanwhile) fails the install, which the next visit tries again.
      let response = await fetch(file, { cache: 'force-cache' });
      if (!response.ok || await hashOf(response) !== hash) response = await fetch(file, { cache: 'no-cache' });
      if (!response.ok || await hashOf(response) !== hash) throw new Error(`${file} is not of version ${VERSION}`);
      await cache.put(file, response);
    }));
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
