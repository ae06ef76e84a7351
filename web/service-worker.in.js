// The page's service worker: keeps every file of the site in a cache of
// this build's own, so that after the first visit the page opens and draws
// with no network. A new build has a new cache name (a digest of its files);
// its worker fills that cache and drops the old ones.
'use strict';

const CACHE = 'quorvex-@VERSION@';
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
                      .then((cache) => cache.addAll(['./'].concat(FILES)))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name !== CACHE)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The site's own files from the cache, everything else as the network has it.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(caches.open(CACHE)
                        .then((cache) => cache.match(request, {ignoreSearch: true}))
                        .then((cached) => cached || fetch(request)));
});
