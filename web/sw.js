// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker, registered when the page is served over http(s): it keeps the
// page's files, so that the page reloads and works without a network. The network comes first
// when there is one, so a new version of the page arrives with the next load; the files kept
// answer when it fails.
'use strict';

// scripts/web.sh writes the build's digest into the name.
const cacheName = 'modcalc-@BUILD@';
const files = ['index.html', 'log.js', 'history.js', 'face.js', 'store.js', 'explanation.js',
  'page.js', 'page.css', 'modcalc.js', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files))
    .then(() => self.skipWaiting()));
});

// The caches of other builds go.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, async () => {
    // The folder's own address ("/modcalc/") is the page where the host serves index.html.
    const kept = await caches.match(request, {ignoreSearch: true}) ||
      (request.mode === 'navigate' ? await caches.match('index.html') : undefined);
    return kept || Response.error();
  }));
});
