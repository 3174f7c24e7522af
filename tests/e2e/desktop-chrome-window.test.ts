// The desktop chrome in the shipped web build inside a real window: the version manifest on
// the product web origin drives the banner, and a failed update check stays a warning.
import { createServer, type Server } from "node:http";
import { resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readClientSettings } from "../../web/core/build/clientSettings";
import { resolveSettings } from "../../web/core/config";
import { desktopChrome } from "../../web/core/desktop-chrome/desktop-chrome-text";
import { DesktopHarness, stop } from "../support/desktop-window";

const h = new DesktopHarness();
// The embedded build asks the web origin it was built with, so the manifest is served there.
const webOrigin = new URL(resolveSettings(readClientSettings(resolve(import.meta.dirname, "../.."))).webOrigin);
let manifest: unknown;
let manifestRequests = 0;
let originServer: Server;

beforeAll(async () => {
  await h.start();
  originServer = createServer((request, response) => {
    response.setHeader("Access-Control-Allow-Origin", "*");
    if (request.url?.split("?")[0] !== "/app-version.json") return void response.writeHead(404).end();
    manifestRequests++;
    response.setHeader("Content-Type", "application/json");
    response.end(JSON.stringify(manifest));
  });
  await new Promise<void>((done, fail) => {
    originServer.once("error", (error) => fail(new Error(`the web origin ${webOrigin.host} is taken: ${error.message}`)));
    originServer.listen(Number(webOrigin.port || 80), webOrigin.hostname, done);
  });
});
afterEach(() => h.closeWindows());
afterAll(async () => {
  await new Promise<void>((done) => (originServer ? originServer.close(() => done()) : done()));
  await h.finish();
});

// Waits for the manifest to be read and the update check to have failed, then reports what
// the chrome drew. The log tail is written by the page's own pagehide handler.
const REPORT = `
  const until = async (probe, ms = 30000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = probe();
      if (value) return value;
      if (Date.now() > end) return null;
      await new Promise((done) => setTimeout(done, 100));
    }
  };
  const manifestRead = await until(() =>
    performance.getEntriesByType("resource").some((entry) => entry.name.endsWith("/app-version.json")));
  const warning = await until(() => {
    dispatchEvent(new PageTransitionEvent("pagehide"));
    const tail = JSON.parse(localStorage.getItem("dv-diag-tail") ?? "[]");
    return tail.find((entry) => entry.tag === "updater" && entry.level === "warn");
  });
  await new Promise((done) => setTimeout(done, 500));
  const statuses = [...document.querySelectorAll("[role=status], button")].map((element) => element.textContent);
  return { manifestRead, warning: warning ? warning.msg : null, statuses };
`;

const drawn = (statuses: string[], text: string) => statuses.some((status) => status.includes(text));

describe("desktop chrome in the window", () => {
  it("shows the operators' notice when the kill switch is on, and a failed update check only warns", async () => {
    manifest = { latest: "0.0.1", min_supported: "0.0.1", kill_switch: true, notice: "서버 점검 중 — 동기화를 멈춥니다" };
    const { child, result } = await h.runInPage(h.session("kill-switch"), REPORT);
    expect(result.manifestRead).toBe(true);
    expect(drawn(result.statuses, "서버 점검 중 — 동기화를 멈춥니다")).toBe(true);
    expect(result.warning).toMatch(/^업데이트 확인 실패\(비치명적\): /);
    expect(drawn(result.statuses, desktopChrome.ko.downloading)).toBe(false);
    expect(drawn(result.statuses, desktopChrome.ko.restart)).toBe(false);
    await stop(child);
  });

  it("draws nothing for a manifest that asks for nothing", async () => {
    manifest = { latest: "0.0.1", min_supported: "0.0.1", kill_switch: false, notice: null };
    const before = manifestRequests;
    const { child, result } = await h.runInPage(h.session("default-manifest"), REPORT);
    expect(manifestRequests).toBeGreaterThan(before);
    expect(result.warning).not.toBeNull();
    for (const text of [desktopChrome.ko.syncPaused, desktopChrome.ko.downloading, desktopChrome.ko.restart]) {
      expect(drawn(result.statuses, text)).toBe(false);
    }
    await stop(child);
  });
});
