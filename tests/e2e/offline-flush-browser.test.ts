// Offline edits of two tabs of one person on a pinned sheet, flushed when the connection
// returns, with the server killed after the flush's upsert committed and before its answer
// arrived: after a restart on the same data the next flush converges, nothing lost,
// duplicated or revived.
import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestServer } from "../contract/harness";
import { createProject, createSheet, FIXTURE_PASSWORD, rect, rowsOf, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { startFaultRoad, type FaultRoad } from "../support/fault-road";
import type { LoopbackProxy } from "../support/loopback-proxy";
import type { OpenOptions } from "./offline-flush-page/main";

let road: FaultRoad;
let backend: TestServer;
let proxy: LoopbackProxy;
let pageUrl: string;
let context: BrowserContext;
let alice: MarkupPerson;
let projectId: string;
let sheetId: string;

type Hook = NonNullable<Window["__nvOffline"]>;
const call = <K extends keyof Hook>(page: Page, name: K, ...args: Parameters<Hook[K]>): Promise<Awaited<ReturnType<Hook[K]>>> =>
  page.evaluate(([n, a]) => (window.__nvOffline![n as K] as (...x: unknown[]) => unknown)(...(a as unknown[])), [name, args] as const) as never;

async function tab(): Promise<Page> {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.title === "ready");
  const options: OpenOptions = { apiUrl: proxy.url, key: backend.publishableKey, email: alice.email, password: FIXTURE_PASSWORD, projectId, sheetId };
  await page.evaluate((o) => window.__nvOffline!.open(o), options);
  return page;
}

const roundsOf = (page: Page) => call(page, "rounds");

/** Labels of the sheet's rows in the database, live or soft-deleted. */
async function labels(live: boolean): Promise<string[]> {
  return (await rowsOf(backend, sheetId))
    .filter((row) => (row.deleted_at === null) === live)
    .map((row) => (row.payload as unknown as { label: string }).label)
    .sort();
}

beforeAll(async () => {
  road = await startFaultRoad(resolve(import.meta.dirname, "offline-flush-page"));
  ({ backend, proxy, pageUrl, context } = road);
  alice = await signedUp(backend, "alice");
  projectId = await createProject(alice, [], backend);
  sheetId = await createSheet(alice, projectId);
}, 120_000);

afterAll(async () => {
  await road?.stop();
});

describe("offline flush across a server crash, in Chromium", () => {
  it("sends both tabs' offline edits exactly once in the end", async () => {
    const [keep, edit, gone, theirs] = [rect({ label: "keep" }), rect({ label: "edit" }), rect({ label: "gone" }), rect({ label: "theirs" })];
    await alice.markups.persistMarkups(sheetId, projectId, [keep, edit, gone, theirs], alice.id);

    const one = await tab();
    expect(await call(one, "pin")).toBe("complete");
    const two = await tab();

    // Offline: tab 1 adds, changes and deletes; tab 2, loaded before, adds and changes others.
    await context.setOffline(true);
    for (const page of [one, two]) await call(page, "setOnline", false);
    const fromOne = await call(one, "add", "tab one");
    await call(one, "change", edit.id, "edited in tab one");
    await call(one, "remove", gone.id);
    await call(one, "save");
    const fromTwo = await call(two, "add", "탭 둘");
    await call(two, "change", theirs.id, "edited in tab two");
    await call(two, "save");
    expect(await call(one, "dirty")).toEqual([sheetId]);

    // Back online: the upsert commits, then the server dies before its answer leaves.
    let killed: Promise<void> | undefined;
    proxy.onAnswer = (request, drop) => {
      if (killed || request.method !== "POST" || !request.url?.startsWith("/rest/v1/markups")) return "pass";
      killed = backend.kill().then(drop);
      return "held";
    };
    await context.setOffline(false);
    await call(one, "setOnline", true);
    await expect.poll(async () => (await roundsOf(one)).length, { timeout: 30_000 }).toBe(2);
    const [, failed] = await roundsOf(one);
    expect(failed!.results).toMatchObject([{ sheetId, status: "error", preserved: true }]);
    expect(failed!.notice).toEqual({ key: "sh_offline_sync_fail", n: 1 });
    expect(await call(one, "dirty")).toEqual([sheetId]);
    await killed;

    // Restarted on the same data and ports: the upsert had committed, the deletion never ran.
    proxy.onAnswer = null;
    await backend.restart();
    expect(await labels(true)).toEqual(["edited in tab one", "edited in tab two", "gone", "keep", "tab one", "탭 둘"].sort());

    // The next rise of the flag converges.
    await call(two, "setOnline", true);
    await expect.poll(async () => (await roundsOf(two)).length, { timeout: 30_000 }).toBe(2);
    expect((await roundsOf(two))[1]!.results).toMatchObject([{ sheetId, status: "flushed", upserted: 4, softDeleted: 1 }]);
    expect(await call(two, "dirty")).toEqual([]);

    expect(await labels(true)).toEqual(["edited in tab one", "edited in tab two", "keep", "tab one", "탭 둘"].sort());
    expect(await labels(false)).toEqual(["gone"]);
    const rows = await rowsOf(backend, sheetId);
    expect(new Set(rows.map((row) => row.ann_id)).size).toBe(rows.length);

    const expected = [`${keep.id}:keep`, `${edit.id}:edited in tab one`, `${theirs.id}:edited in tab two`, `${fromOne}:tab one`, `${fromTwo}:탭 둘`].sort();
    for (const page of [one, two]) {
      await page.reload();
      await page.waitForFunction(() => document.title === "ready");
      const options: OpenOptions = { apiUrl: proxy.url, key: backend.publishableKey, email: alice.email, password: FIXTURE_PASSWORD, projectId, sheetId };
      await page.evaluate((o) => window.__nvOffline!.open(o), options);
      expect(await call(page, "own")).toEqual(expected);
      expect(await call(page, "dirty")).toEqual([]);
    }
  }, 120_000);
});
