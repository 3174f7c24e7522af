// A test page built from its own folder and served on its own origin, the real server behind a
// loopback proxy that can hold an answer while the server is killed, and one Chromium profile
// whose tabs share the page's storage.
import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { BrowserContext } from "playwright-core";
import { build } from "vite";
import { startServer, type TestServer } from "../contract/harness";
import { launchChromium } from "./chromium";
import { startLoopbackProxy, type LoopbackProxy } from "./loopback-proxy";
import { serveDist } from "./serve-dist";

export interface FaultRoad {
  backend: TestServer;
  proxy: LoopbackProxy;
  pageUrl: string;
  context: BrowserContext;
  stop(): Promise<void>;
}

export async function startFaultRoad(pageRoot: string): Promise<FaultRoad> {
  const outDir = mkdtempSync(join(tmpdir(), "nv-fault-web-"));
  const profile = mkdtempSync(join(tmpdir(), "nv-fault-chromium-"));
  let pageServer: Server | undefined;
  let backend: TestServer | undefined;
  let proxy: LoopbackProxy | undefined;
  let context: BrowserContext | undefined;
  const stop = async () => {
    await context?.close();
    await proxy?.close();
    await new Promise((done) => (pageServer ? pageServer.close(done) : done(undefined)));
    await backend?.stop();
    for (const dir of [outDir, profile]) rmSync(dir, { recursive: true, force: true });
  };
  try {
    await build({ configFile: false, logLevel: "error", root: pageRoot, build: { outDir, emptyOutDir: true, target: "es2022" } });
    const served = await serveDist(outDir);
    pageServer = served.server;
    backend = await startServer({ env: { NORVANE_CORS_ORIGINS: served.origin } });
    proxy = await startLoopbackProxy(backend.apiUrl);
    context = await launchChromium(profile);
    return { backend, proxy, pageUrl: `${served.origin}/`, context, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
