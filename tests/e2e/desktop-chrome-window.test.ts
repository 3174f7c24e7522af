// The desktop chrome in the shipped web build inside a real window: the version manifest on
// the product web origin drives the banner, and a failed update check stays a warning.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join, resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readClientSettings } from "../../web/core/build/clientSettings";
import { resolveSettings } from "../../web/core/config";
import { desktopChrome } from "../../web/core/desktop-chrome/desktop-chrome-text";
import { placeApplication } from "../support/app-build";
import { DesktopHarness, stop } from "../support/desktop-window";

const h = new DesktopHarness();
let manifest: unknown;
let manifestRequests = 0;
let originServer: Server;
// The product web origin on a port of this run's own, and a copy of the application built for
// it that the test shell shows instead of the embedded build.
let webOrigin = "";
let webDist = "";

beforeAll(async () => {
  await h.start();
  originServer = createServer((request, response) => {
    response.setHeader("Access-Control-Allow-Origin", "*");
    if (request.url?.split("?")[0] !== "/app-version.json") return void response.writeHead(404).end();
    manifestRequests++;
    response.setHeader("Content-Type", "application/json");
    response.end(JSON.stringify(manifest));
  });
  await new Promise<void>((done) => originServer.listen(0, "127.0.0.1", done));
  webOrigin = `http://127.0.0.1:${(originServer.address() as AddressInfo).port}`;
  const embedded = resolveSettings(readClientSettings(resolve(import.meta.dirname, "../..")));
  webDist = join(h.work, "web");
  await placeApplication(webDist, { backendUrl: embedded.backendUrl, publishableKey: embedded.publishableKey, webOrigin, homepageOrigin: webOrigin });
}, 240_000);
afterEach(() => h.closeWindows());
afterAll(async () => {
  await new Promise<void>((done) => (originServer ? originServer.close(() => done()) : done()));
  await h.finish();
});

const session = (name: string) => h.session(name, { NORVANE_SHELL_TEST_WEB_DIST: webDist, NORVANE_SHELL_TEST_WEB_ORIGIN: webOrigin });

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
    const { child, result } = await h.runInPage(session("kill-switch"), REPORT);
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
    const { child, result } = await h.runInPage(session("default-manifest"), REPORT);
    expect(manifestRequests).toBeGreaterThan(before);
    expect(result.warning).not.toBeNull();
    for (const text of [desktopChrome.ko.syncPaused, desktopChrome.ko.downloading, desktopChrome.ko.restart]) {
      expect(drawn(result.statuses, text)).toBe(false);
    }
    await stop(child);
  });
});
