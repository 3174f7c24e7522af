// The application offline in real Chromium against the real server: a drawing pinned from its
// card opens and takes a markup without a connection, also in a fresh tab from the files the
// build's worker keeps, an unpinned one is refused, unpinning asks with the count of unsynced
// edits, and the connection's return sends the markup.
import { resolve } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rowsOf } from "../contract/markups-fixture";
import { createProject, drawRectangle, repo, samplePdf, signUp, startAppRoad, uploadDrawing, type AppRoad } from "../support/app-road";

const dist = resolve(repo, process.env.NORVANE_OFFLINE_WEB_DIST ?? "build/web-offline-road");

let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
});

afterAll(async () => {
  await road?.stop();
});

const cardOf = (page: Page, name: string): Locator => page.locator("article.pj-sheet-card", { has: page.locator(".pj-sheet-card__name", { hasText: name }) });

/** Records what the page shows on its way in: the entry document's splash, a blank page, a project page. */
async function watchFirstScreens(page: Page) {
  await page.addInitScript(() => {
    const seen = new Set<string>();
    Object.assign(window, { firstScreens: seen });
    new MutationObserver(() => {
      if (document.querySelector("[data-splash]")) seen.add("splash");
      else if (seen.has("splash") && document.getElementById("root")?.childElementCount === 0) seen.add("blank page");
      if (document.querySelector("article.pj-sheet-card")) seen.add("project page");
    }).observe(document, { childList: true, subtree: true });
  });
}

async function backToProject(page: Page) {
  await page.locator("button.sh-crumb", { hasText: "Projects" }).click();
  await page.locator("article.pj-sheet-card").first().waitFor();
}

describe("offline drawings in Chromium", () => {
  it("pins, opens and marks up offline, refuses an unpinned drawing, and syncs when back online", async () => {
    const page = await road.visitor("/", "signup");
    await signUp(page, `offline-${Date.now()}@example.com`);
    await createProject(page, "Offline tower");
    await uploadDrawing(page, "A-101.pdf", await samplePdf());
    await uploadDrawing(page, "A-102.pdf", await samplePdf());
    const pinned = cardOf(page, "A-101");
    await pinned.waitFor();
    await cardOf(page, "A-102").waitFor();
    const sheetId = (await pinned.getAttribute("data-sheet-id"))!;

    // "Offline" is said only once the worker keeps the application's files as well as the sheet,
    // so nothing below waits for the worker itself.
    await pinned.getByRole("button", { name: "Save offline" }).click();
    await pinned.getByText("Offline", { exact: true }).waitFor({ timeout: 60_000 });
    // The editor's code loads once while online.
    await pinned.locator(".pj-sheet-card__thumb").click();
    await page.getByText("0 markups").first().waitFor();
    const sheetUrl = page.url();
    await backToProject(page);

    await page.context().setOffline(true);
    await page.getByText("Offline — only pinned drawings can be opened.").waitFor();
    await expect.poll(() => cardOf(page, "A-102").getByRole("button", { name: "Can be saved offline while online" }).isDisabled()).toBe(true);
    await cardOf(page, "A-102").locator(".pj-sheet-card__thumb").click();
    await page.getByText("This drawing is not saved for offline use. Pin it from its card while online.").waitFor();
    await cardOf(page, "A-102").waitFor();

    await cardOf(page, "A-101").locator(".pj-sheet-card__thumb").click();
    await page.getByText("0 markups").first().waitFor();
    await drawRectangle(page);
    await page.getByText("1 markup").first().waitFor();
    // The save chip tells that the markup is on this device only, and no live session is claimed.
    await page.getByText("On this device only · 1 waiting to sync").waitFor();
    expect(await page.locator("footer[role=status]").textContent()).not.toContain("Collaborating");
    await backToProject(page);

    // A fresh tab opens the pinned drawing by its link with nothing but the kept files: the
    // splash first, then the loading view until the page is drawn, never the project page.
    const fresh = await page.context().newPage();
    fresh.on("pageerror", (error) => console.error("page error:", error));
    await watchFirstScreens(fresh);
    await fresh.goto(sheetUrl);
    await fresh.getByText("1 markup").first().waitFor();
    await expect.poll(() => fresh.locator('[role="status"][aria-busy="true"]').count(), { timeout: 30_000 }).toBe(0);
    expect(await fresh.evaluate(() => [...(window as unknown as { firstScreens: Set<string> }).firstScreens])).toEqual(["splash"]);
    await fresh.close();

    // Unpinning now would lose the markup: the question says so, and keeping it changes nothing.
    await cardOf(page, "A-101").getByRole("button", { name: "Remove offline copy" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Unsynced edits will be lost").waitFor();
    expect(await dialog.textContent()).toContain("1 markup · 0 deletions");
    await dialog.getByRole("button", { name: "Keep it" }).click();
    await cardOf(page, "A-101").getByText("Offline", { exact: true }).waitFor();
    expect(await rowsOf(road.server, sheetId)).toEqual([]);

    // Back online the flush sends it; the copy then leaves without a question.
    await page.context().setOffline(false);
    await expect.poll(async () => (await rowsOf(road.server, sheetId)).map((row) => [row.deleted_at, (row.payload as unknown as { type: string }).type]), { timeout: 30_000 }).toEqual([[null, "rect"]]);
    await cardOf(page, "A-101").getByRole("button", { name: "Remove offline copy" }).click();
    await cardOf(page, "A-101").getByRole("button", { name: "Save offline" }).waitFor();
    expect(await page.getByRole("dialog").count()).toBe(0);
  }, 180_000);

  it("opens a pinned drawing at once when the stored session has expired and the backend refuses connections", async () => {
    const page = await road.visitor("/", "signup");
    await signUp(page, `offline-expired-${Date.now()}@example.com`);
    await createProject(page, "Expired tower");
    await uploadDrawing(page, "B-201.pdf", await samplePdf());
    const card = cardOf(page, "B-201");
    await card.getByRole("button", { name: "Save offline" }).click();
    await card.getByText("Offline", { exact: true }).waitFor({ timeout: 60_000 });
    await card.locator(".pj-sheet-card__thumb").click();
    await page.getByText("0 markups").first().waitFor();
    const sheetUrl = page.url();

    // An hour on site: the access token has expired, and the network refuses every connection
    // to the backend while the browser still says it is online.
    await page.evaluate(() => {
      const key = Object.keys(localStorage).find((name) => /^sb-.*-auth-token$/.test(name))!;
      const session = JSON.parse(localStorage.getItem(key)!);
      localStorage.setItem(key, JSON.stringify({ ...session, expires_at: Math.floor(Date.now() / 1000) - 600 }));
    });
    await page.context().route(`${road.server.apiUrl}/**`, (route) => route.abort("connectionrefused"));
    await page.goto(sheetUrl);
    // The refresh alone retries for about half a minute; the kept drawing does not wait for it.
    await page.getByText("0 markups").first().waitFor({ timeout: 15_000 });
  }, 180_000);
});
