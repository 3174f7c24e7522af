import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { launchChromium } from "../support/chromium";
import { serveDist } from "../support/serve-dist";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

// The built application in real Chromium: preferences on the root element across
// reloads and tabs, and the local-only guard refusing requests to other origins.

const dist = resolve(process.env.NORVANE_WEB_DIST ?? "build/web");

let server: Server;
let origin: string;
let profileDir: string;
let context: BrowserContext;


beforeAll(async () => {
  ({ server, origin } = await serveDist(dist));
  profileDir = mkdtempSync(join(tmpdir(), "nv-web-chromium-"));
  context = await launchChromium(profileDir);
});

afterAll(async () => {
  await context?.close();
  // Without a build there is no server, and nothing to wait for.
  await new Promise<void>((done) => (server ? server.close(() => done()) : done()));
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

async function open(path: string): Promise<Page> {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(origin + path);
  return page;
}

const rootState = (page: Page) =>
  page.evaluate(() => {
    const root = document.documentElement;
    return [root.getAttribute("data-theme"), root.getAttribute("data-contrast"), root.getAttribute("lang")];
  });

describe("web start-up in Chromium", () => {
  it("mirrors stored preferences onto the root element, across reloads and into a second tab", async () => {
    const first = await open("/");
    await first.waitForFunction(() => document.documentElement.hasAttribute("data-theme"));
    expect(await rootState(first)).toEqual(["light", "normal", "ko"]);

    await first.evaluate(() =>
      localStorage.setItem("norvane.prefs.v1", JSON.stringify({ theme: "dark", contrast: "high", lang: "en" })),
    );
    await first.reload();
    await first.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "dark");
    expect(await rootState(first)).toEqual(["dark", "high", "en"]);
    await first.reload();
    await first.waitForFunction(() => document.documentElement.getAttribute("lang") === "en");
    expect(await rootState(first)).toEqual(["dark", "high", "en"]);

    const second = await open("/projects");
    await second.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "dark");
    await first.evaluate(() =>
      localStorage.setItem("norvane.prefs.v1", JSON.stringify({ theme: "light", contrast: "normal", lang: "ko" })),
    );
    await second.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "light");
    expect(await rootState(second)).toEqual(["light", "normal", "ko"]);
    await Promise.all([first.close(), second.close()]);
  });

  it("on /local refuses and records requests that leave the page's own files", async () => {
    const page = await open("/local/");
    await page.waitForFunction(() => document.documentElement.hasAttribute("data-theme"));
    const elsewhere = origin.replace("127.0.0.1", "localhost") + "/rest/v1/projects";
    const outcome = await page.evaluate(async (url) => {
      const results: Record<string, string> = {};
      await fetch(url).then(
        () => (results.fetch = "sent"),
        (error: Error) => (results.fetch = error.message),
      );
      await fetch("/api/ax/measure", { method: "POST" }).then(
        () => (results.api = "sent"),
        (error: Error) => (results.api = error.message),
      );
      try {
        new WebSocket(url.replace("http", "ws"));
        results.socket = "opened";
      } catch (error) {
        results.socket = (error as Error).message;
      }
      const own = await fetch("/index.html");
      results.own = String(own.status);
      const log = (window as unknown as { __nvLocalEgress: { via: string; method: string; url: string }[] })
        .__nvLocalEgress;
      results.log = JSON.stringify(log.map(({ via, method, url: u }) => [via, method, u]));
      return results;
    }, elsewhere);
    const refusal = "local mode: network egress blocked";
    expect(outcome.fetch).toBe(refusal);
    expect(outcome.api).toBe(refusal);
    expect(outcome.socket).toBe(refusal);
    expect(outcome.own).toBe("200");
    expect(JSON.parse(outcome.log ?? "[]")).toEqual(
      expect.arrayContaining([
        ["fetch", "GET", elsewhere],
        ["fetch", "POST", "/api/ax/measure"],
        ["websocket", "CONNECT", elsewhere.replace("http", "ws")],
      ]),
    );
    await page.close();
  });
});
