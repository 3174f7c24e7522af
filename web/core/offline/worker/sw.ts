// The application's own files kept on the device: every module, style, engine and font of
// this build, so that a pinned drawing opens in a fresh tab without a connection. The list of
// files is written in by the build; each deploy's worker replaces the last one at once.
import { clientsClaim } from "workbox-core";
import { cleanupOutdatedCaches, matchPrecache, precacheAndRoute, type PrecacheEntry } from "workbox-precaching";
import { registerRoute } from "workbox-routing";

declare const self: ServiceWorkerGlobalScope & { __WB_MANIFEST: (string | PrecacheEntry)[] };

// The kept document that every route of the application opens offline.
const OFFLINE_ENTRY = "index.html";
// Paths that name a file (the manual, a sample drawing) are the web site's: the server answers
// them, or the browser says it is offline.
const WEB_SITE_FILE = /\.[A-Za-z0-9]+$/;

void self.skipWaiting();
clientsClaim();
cleanupOutdatedCaches();
// No directory index: "/" stays a question to the server, which the stale-deploy check asks.
precacheAndRoute(self.__WB_MANIFEST, { directoryIndex: "" });

// A page of the application comes from the server while it answers (the newest deploy), else
// from the kept entry document, which names exactly the kept modules.
registerRoute(
  ({ request, url }) => request.mode === "navigate" && !WEB_SITE_FILE.test(url.pathname),
  async ({ request }) => {
    try {
      return await fetch(request);
    } catch (error) {
      const kept = await matchPrecache(OFFLINE_ENTRY);
      if (kept) return kept;
      throw error;
    }
  },
);
