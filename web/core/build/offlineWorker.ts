import type { Plugin, PluginOption } from "vite";
import { VitePWA } from "vite-plugin-pwa";
import { OFFLINE_WORKER_FILE } from "../offline/offline-worker";

// The engines' WebAssembly modules and the main module are several MiB each.
const LARGEST_KEPT_FILE = 16 * 1024 * 1024;

/** Writes the offline worker with the list of this build's files it keeps: the entry document,
 *  every module, style and engine, and the fonts. The web site's files (manual, figures,
 *  samples) are left to the network. */
export function offlineWorker(): PluginOption {
  const flag: Plugin = {
    name: "norvane-offline-worker-flag",
    config: (_config, { command }) => ({ define: { __NORVANE_OFFLINE_WORKER__: JSON.stringify(command === "build") } }),
  };
  return [flag, VitePWA({
    strategies: "injectManifest",
    srcDir: "core/offline/worker",
    filename: OFFLINE_WORKER_FILE.replace(/\.js$/, ".ts"),
    injectRegister: false,
    manifest: false,
    injectManifest: {
      globPatterns: ["index.html", "assets/**/*", "fonts/**/*"],
      maximumFileSizeToCacheInBytes: LARGEST_KEPT_FILE,
      // Hashed names change with their content, so they need no revision of their own.
      dontCacheBustURLsMatching: /^assets\//,
    },
  })];
}
