import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { pdfiumFileSystem } from "./web/documents/build/pdfiumFileSystem";

// Three projects: unit tests beside the web code, contract tests of the server through
// the official client, and end-to-end tests of the built application.
export default defineConfig({
  plugins: [react(), pdfiumFileSystem()],
  define: { __NORVANE_SETTINGS__: "{}" },
  test: {
    // Transformed like the web build, so the PDFium loader exposes its file system here too.
    server: { deps: { inline: [/@hyzyla\/pdfium/] } },
    // A poll waits for a condition; the one-second default is a speed on a loaded machine.
    expect: { poll: { timeout: 30_000, interval: 100 } },
    // Every test finds the dictionary's namespaces as the composition root registers them.
    setupFiles: ["web/app/namespaces.ts"],
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          sequence: { groupOrder: 0 },
          include: ["web/**/*.test.{ts,tsx}"],
          environment: "happy-dom",
          // Some unit tests render PDFs with real tools or drive Chromium; a loaded 2-core
          // machine needs room, closing the browser included.
          testTimeout: 30_000,
          hookTimeout: 60_000,
        },
      },
      {
        extends: true,
        test: {
          name: "contract",
          sequence: { groupOrder: 0 },
          include: ["tests/contract/**/*.test.ts"],
          environment: "node",
          testTimeout: 60_000,
          hookTimeout: 120_000,
        },
      },
      {
        extends: true,
        test: {
          name: "e2e",
          // After the unit and contract files, so browser roads get cores no server shares.
          sequence: { groupOrder: 1 },
          include: ["tests/e2e/**/*.test.ts"],
          environment: "node",
          globalSetup: ["tests/support/app-build-run.ts"],
          testTimeout: 120_000,
          hookTimeout: 180_000,
          fileParallelism: false,
        },
      },
    ],
    root: resolve(import.meta.dirname),
  },
});
