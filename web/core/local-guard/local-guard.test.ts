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

  it("builds the six-directive content policy", () => {
    expect(localContentPolicy().split("; ")).toHaveLength(6);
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

    // A second installation (another module instance) wraps nothing twice.
    const open = XMLHttpRequest.prototype.open;
    const Socket = WebSocket;
    (await freshGuard()).installLocalEgressGuard(window);
    expect(XMLHttpRequest.prototype.open).toBe(open);
    expect(WebSocket).toBe(Socket);
  });
});
