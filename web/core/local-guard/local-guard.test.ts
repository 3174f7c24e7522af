import { afterEach, describe, expect, it, vi } from "vitest";
import { isLocalPath } from "../local-mode";
import { isEgressAllowed, localContentPolicy } from "./egress-filter";

const PAGE = "https://app.norvane.kr/local";

describe("isEgressAllowed", () => {
  it.each([
    ["/assets/index-abc.js", "GET", true],
    ["/fonts/PretendardVariable.woff2", "get", true],
    ["https://app.norvane.kr/favicon.ico", "HEAD", true],
    ["blob:https://app.norvane.kr/1234", "GET", true],
    ["data:text/plain,hi", "POST", true],
    ["ipc://localhost/plugin:dialog|open", "POST", true],
    ["norvane://localhost/__ipc/plugin%3Adialog%7Copen", "POST", true],
    ["/assets/x.js", "POST", false],
    ["/api", "GET", false],
    ["/api/ax/measure", "GET", false],
    ["https://backend.norvane.kr/rest/v1/projects", "GET", false],
    ["https://app.norvane.kr:8443/assets/x.js", "GET", false],
    ["http://app.norvane.kr/assets/x.js", "GET", false],
    ["http://[bad", "GET", false],
  ])("%s %s → %s", (url, method, allowed) => {
    expect(isEgressAllowed(url, method, PAGE)).toBe(allowed);
  });

  it("keeps /apiary-like paths, which are not under /api", () => {
    expect(isEgressAllowed("/apiary.png", "GET", PAGE)).toBe(true);
  });

  it("admits same-origin GETs inside the desktop shell's own origin", () => {
    expect(isEgressAllowed("/assets/a.js", "GET", "norvane://localhost/local")).toBe(true);
    expect(isEgressAllowed("/assets/a.js", "POST", "norvane://localhost/local")).toBe(false);
  });

  it("builds the six-directive content policy with exactly its sources", () => {
    expect(localContentPolicy().split("; ")).toEqual([
      "connect-src 'self' blob: data: ipc: norvane://localhost/__ipc/",
      "img-src 'self' blob: data:",
      "font-src 'self' data:",
      "media-src 'self' blob: data:",
      "frame-src 'none'",
      "form-action 'none'",
    ]);
  });
});

describe("isLocalPath", () => {
  it.each([
    ["/local", true],
    ["/local/", true],
    ["/local///", true],
    ["/locals", false],
    ["/local/x", false],
    ["/", false],
  ])("%s → %s", (path, local) => expect(isLocalPath(path)).toBe(local));
});

describe("installLocalEgressGuard", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  async function freshGuard() {
    vi.resetModules();
    return import("./install");
  }

  it("refuses and records what the filter refuses, and passes the rest to the page's fetch", async () => {
    const pageFetch = vi.fn(async () => new Response("ok"));
    window.fetch = pageFetch as typeof fetch;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    (window as { __nvLocalEgress?: unknown[] }).__nvLocalEgress = [];
    const { installLocalEgressGuard, REFUSAL } = await freshGuard();
    installLocalEgressGuard(window);

    await expect(window.fetch("https://elsewhere.example/x", { method: "post" })).rejects.toThrow(REFUSAL);
    await window.fetch("/assets/a.js");
    expect(pageFetch).toHaveBeenCalledTimes(1);

    const xhr = new XMLHttpRequest();
    xhr.open("POST", "/api/upload");
    expect(() => xhr.send()).toThrow(REFUSAL);
    xhr.open("GET", "/assets/a.js");
    expect(() => xhr.send()).not.toThrow(REFUSAL);
    expect(() => new WebSocket("wss://elsewhere.example/socket")).toThrow(REFUSAL);
    expect(WebSocket.OPEN).toBe(1);
    expect(navigator.sendBeacon("https://elsewhere.example/b")).toBe(false);

    const log = (window as unknown as { __nvLocalEgress: { via: string; method: string; url: string }[] }).__nvLocalEgress;
    expect(log.map(({ via, method, url }) => [via, method, url])).toEqual([
      ["fetch", "POST", "https://elsewhere.example/x"],
      ["xhr", "POST", "/api/upload"],
      ["websocket", "CONNECT", "wss://elsewhere.example/socket"],
      ["beacon", "POST", "https://elsewhere.example/b"],
    ]);
    expect(warn).toHaveBeenCalledWith("[local-mode] blocked fetch POST https://elsewhere.example/x");
    expect(document.head.firstElementChild?.getAttribute("http-equiv")).toBe("Content-Security-Policy");

  });

  // A window of its own: the one above keeps the first test's guard.
  async function freshWindow() {
    const { Window } = await import("happy-dom");
    const win = new Window({ url: PAGE }) as unknown as Window & typeof globalThis;
    win.console.warn = () => {};
    win.EventSource = class {} as unknown as typeof EventSource; // not offered by the test DOM
    return win;
  }

  it("refuses event streams and records policy violations", async () => {
    const win = await freshWindow();
    const { installLocalEgressGuard, REFUSAL } = await freshGuard();
    installLocalEgressGuard(win);
    expect(() => new win.EventSource("https://elsewhere.example/stream")).toThrow(REFUSAL);
    const violation = Object.assign(new win.Event("securitypolicyviolation"), {
      violatedDirective: "img-src",
      blockedURI: "https://tiles.example/1.png",
    });
    win.document.dispatchEvent(violation);
    const log = (win as unknown as { __nvLocalEgress: { via: string; method: string; url: string }[] }).__nvLocalEgress;
    expect(log.map(({ via, method, url }) => [via, method, url])).toEqual([
      ["eventsource", "GET", "https://elsewhere.example/stream"],
      ["csp", "img-src", "https://tiles.example/1.png"],
    ]);
  });

  it("installs once per window, whichever module instance asks", async () => {
    const win = await freshWindow();
    (await freshGuard()).installLocalEgressGuard(win);
    const wrapped = {
      fetch: win.fetch,
      open: win.XMLHttpRequest.prototype.open,
      send: win.XMLHttpRequest.prototype.send,
      socket: win.WebSocket,
      events: win.EventSource,
      beacon: win.navigator.sendBeacon,
    };
    (await freshGuard()).installLocalEgressGuard(win);
    expect({
      fetch: win.fetch,
      open: win.XMLHttpRequest.prototype.open,
      send: win.XMLHttpRequest.prototype.send,
      socket: win.WebSocket,
      events: win.EventSource,
      beacon: win.navigator.sendBeacon,
    }).toEqual(wrapped);
    expect(win.document.head.querySelectorAll('meta[http-equiv="Content-Security-Policy"]')).toHaveLength(1);
    win.document.dispatchEvent(Object.assign(new win.Event("securitypolicyviolation"), { violatedDirective: "connect-src", blockedURI: "x" }));
    expect((win as unknown as { __nvLocalEgress: unknown[] }).__nvLocalEgress).toHaveLength(1);
  });
});
