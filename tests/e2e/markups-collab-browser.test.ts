// Two people on one sheet in real Chromium against the real server: presence, cursors,
// markup deltas ahead of the save, the saved rows, deletions, two tabs of one person under
// Web Locks, and a peer leaving.
import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "../contract/harness";
import { createProject, createSheet, FIXTURE_PASSWORD, rowsOf, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { launchChromium } from "../support/chromium";
import { serveDist } from "../support/serve-dist";
import type { OpenOptions } from "./markups-collab-page/main";


let backend: TestServer;
let outDir: string;
let pageServer: Server;
let pageUrl: string;
const contexts: BrowserContext[] = [];
const profiles: string[] = [];
let alice: MarkupPerson;
let bob: MarkupPerson;
let projectId: string;
let sheetId: string;

async function tab(context: BrowserContext, who: { email: string }, name: string, role: string): Promise<Page> {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.title === "ready");
  const options: OpenOptions = { apiUrl: backend.apiUrl, key: backend.publishableKey, email: who.email, password: FIXTURE_PASSWORD, projectId, sheetId, name, role };
  await page.evaluate((o) => window.__nvTest!.open(o), options);
  await page.waitForFunction(() => window.__nvTest!.view().overlayReady);
  return page;
}

const view = (page: Page) => page.evaluate(() => window.__nvTest!.view());
const until = (page: Page, check: string, arg: unknown) =>
  page.waitForFunction(new Function("arg", `const v = window.__nvTest.view(); return ${check};`) as (arg: unknown) => boolean, arg, { timeout: 10_000 });

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "nv-markups-web-"));
  await build({
    configFile: false,
    logLevel: "error",
    root: resolve(import.meta.dirname, "markups-collab-page"),
    build: { outDir, emptyOutDir: true, target: "es2022" },
  });
  const served = await serveDist(outDir);
  pageServer = served.server;
  pageUrl = `${served.origin}/`;

  // The page is served from its own origin, which the backend must admit.
  backend = await startServer({ env: { NORVANE_CORS_ORIGINS: pageUrl.slice(0, -1) } });
  alice = await signedUp(backend, "alice");
  bob = await signedUp(backend, "bob");
  projectId = await createProject(alice, [[bob, "editor"]], backend);
  sheetId = await createSheet(alice, projectId);
  for (let i = 0; i < 2; i++) {
    profiles.push(mkdtempSync(join(tmpdir(), "nv-markups-chromium-")));
    contexts.push(await launchChromium(profiles[i]!));
  }
}, 120_000);

afterAll(async () => {
  for (const context of contexts) await context.close();
  await new Promise((done) => pageServer?.close(done));
  await backend?.stop();
  for (const dir of [outDir, ...profiles]) if (dir) rmSync(dir, { recursive: true, force: true });
});

describe("live collaboration in Chromium", () => {
  it("shows each other, deltas before the save, saved rows, deletions and cursors; two tabs lose nothing", async () => {
    const [aliceContext, bobContext] = contexts as [BrowserContext, BrowserContext];
    const a1 = await tab(aliceContext, alice, "Alice", "owner");
    const b = await tab(bobContext, bob, "Bob", "editor");
    const both = [alice.id, bob.id].sort();
    await until(a1, "JSON.stringify(v.online) === JSON.stringify(arg)", both);
    await until(b, "JSON.stringify(v.online) === JSON.stringify(arg)", both);

    // A's delta reaches B before anything is saved.
    const first = await a1.evaluate(() => window.__nvTest!.add("first"));
    await until(b, "v.overlay.includes(arg)", first);
    expect(await rowsOf(backend, sheetId)).toEqual([]);

    // After the save the row is in the database, published, and B still shows it.
    await a1.evaluate(() => window.__nvTest!.save());
    expect((await rowsOf(backend, sheetId)).map((r) => [r.ann_id, r.visibility, r.deleted_at])).toEqual([[first, "published", null]]);
    await b.waitForTimeout(600);
    expect((await view(b)).overlay).toEqual([first]);

    // A's delete leaves B.
    await a1.evaluate((id) => window.__nvTest!.remove(id), first);
    await a1.evaluate(() => window.__nvTest!.save());
    await until(b, "!v.overlay.includes(arg)", first);
    expect((await rowsOf(backend, sheetId))[0]!.deleted_at).not.toBeNull();

    // A's cursor reaches B.
    await a1.evaluate(() => window.__nvTest!.cursor(120, 80));
    await until(b, "v.cursors[arg] && v.cursors[arg].x === 120", alice.id);

    // A second tab of A, which never saw the first tab's new markup, saves its own.
    const a2 = await tab(aliceContext, alice, "Alice", "owner");
    const fromFirstTab = await a1.evaluate(() => window.__nvTest!.add("tab one"));
    const fromSecondTab = await a2.evaluate(() => window.__nvTest!.add("tab two"));
    await Promise.all([a1.evaluate(() => window.__nvTest!.save()), a2.evaluate(() => window.__nvTest!.save())]);
    await a1.evaluate(() => window.__nvTest!.save());
    const live = (await rowsOf(backend, sheetId)).filter((r) => r.deleted_at === null).map((r) => r.ann_id);
    expect(live.sort()).toEqual([fromFirstTab, fromSecondTab].sort());
    await until(b, "arg.every((id) => v.overlay.includes(id))", [fromFirstTab, fromSecondTab]);

    // A closes one tab and stays; closing the other drops A from B's presence.
    await a2.close();
    await b.waitForTimeout(500);
    expect((await view(b)).online).toEqual(both);
    await a1.evaluate(() => window.__nvTest!.close());
    await until(b, "JSON.stringify(v.online) === JSON.stringify(arg)", [bob.id]);
  }, 90_000);
});
