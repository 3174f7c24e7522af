// The application's own files kept on the device: every module, style, engine and font of
// this build, so that a pinned drawing opens in a fresh tab without a connection. The list of
// files is written in by the build; each deploy's worker replaces the last one at once.
import { clientsClaim } from "workbox-core";
import { cleanupOutdatedCaches, matchPrecache, precacheAndRoute, type PrecacheEntry } from "workbox-precaching";
import { registerRoute } from "workbox-routing";
import { opensApplication } from "./app-pages";

declare const self: ServiceWorkerGlobalScope & { __WB_MANIFEST: (string | PrecacheEntry)[] };

// The kept document that every route of the application opens offline.
const OFFLINE_ENTRY = "index.html";

void self.skipWaiting();
clientsClaim();
cleanupOutdatedCaches();
// No directory index: "/" stays a question to the server, which the stale-deploy check asks.
precacheAndRoute(self.__WB_MANIFEST, { directoryIndex: "" });

// A page of the application comes from the server while it answers (the newest deploy), else
// from the kept entry document, which names exactly the kept modules.
registerRoute(
  ({ request, url }) => request.mode === "navigate" && opensApplication(url.pathname),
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
