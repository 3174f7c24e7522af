import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../text/translator";
import { fail } from "../backend/answers";
import { ApiError, apiErrorDetail, apiErrorMessage } from "./api-error";
import { createErrorIngest, type IngestClient } from "./error-ingest";
import { clearDiagnostics, clipData, diagEntries, diagInfo, diagLog, diagVerbose, setDiagVerbose } from "./log";
import { redactText } from "./redact";
import { diagnosticsOnSignedOut, duringRequestedSignOut } from "./sign-out";
import { isTabStale } from "./stale-deploy";
import { DEFAULT_GATE_RESULT, checkVersionGate, evaluateVersionGate, isOlderVersion } from "./version-gate";

describe("clipData", () => {
  it("cuts long strings, replaces oversized data and stores the text of a cycle", () => {
    const clipped = clipData({ s: "가".repeat(700) }) as { s: string };
    expect(clipped.s).toBe(`${"가".repeat(600)}…`);
    expect(clipData({ list: Array.from({ length: 2000 }, (_, i) => i) })).toBe("[truncated]");
    const cycle: Record<string, unknown> = { name: "loop" };
    cycle.self = cycle;
    expect(clipData(cycle)).toBe("[object Object]");
    expect(clipData(null)).toBeNull();
  });
});

describe("the session ring", () => {
  beforeEach(() => clearDiagnostics());

  it("drops the oldest entry past 1000 and restarts its counter on clear", () => {
    for (let i = 0; i < 1000; i += 1) diagInfo("t", `m${i}`);
    const entries = diagEntries();
    expect(entries).toHaveLength(1000);
    expect(entries[0]?.seq).toBe(1); // seq 0 was the clear's own entry
    expect(entries.at(-1)?.data).toBeUndefined();
    expect("data" in (entries.at(-1) ?? {})).toBe(false);
    clearDiagnostics();
    expect(diagEntries().map((e) => [e.seq, e.msg])).toEqual([[0, "로그 초기화됨"]]);
  });

  it("keeps verbose events only while verbose logging is on", () => {
    diagVerbose("pdf", "zoom");
    setDiagVerbose(true);
    diagVerbose("pdf", "zoom");
    setDiagVerbose(true);
    setDiagVerbose(false);
    expect(diagEntries().map((e) => e.msg)).toEqual([
      "로그 초기화됨",
      "상세 로깅 켜짐 (zoom·cursor 포함)",
      "zoom",
      "상세 로깅 꺼짐",
    ]);
  });

  it("never keeps access tokens in messages or data", () => {
    diagLog("warn", "router", "open https://app.norvane.kr/share/AbC123xyz?pin=4", {
      url: "https://app.norvane.kr/#access_token=eyJhbGciOi.eyJzdWIiOi.sig&refresh_token=r1&type=recovery",
    });
    const entry = diagEntries().at(-1);
    expect(entry?.msg).toBe("open https://app.norvane.kr/share/[redacted]?pin=4");
    expect(JSON.stringify(entry?.data)).not.toMatch(/eyJ|r1/);
  });
});

describe("redactText", () => {
  it.each([
    ["/external/tok_123", "/external/[redacted]"],
    ["/quote/q-9?x=1", "/quote/[redacted]?x=1"],
    ["/invite/3f0c8a0e-1111-4222-8333-444455556666?token=secret&sheet=s1", "/invite/3f0c8a0e-1111-4222-8333-444455556666?token=[redacted]&sheet=s1"],
    ["/invite/plain-token", "/invite/[redacted]"],
    ["/auth/callback?code=abc&state=1", "/auth/callback?code=[redacted]&state=1"],
    ["/verify?token_hash=h&type=signup", "/verify?token_hash=[redacted]&type=signup"],
    ["Authorization: Bearer abc.def", "Authorization: Bearer [redacted]"],
    ["/project/p1/sheets", "/project/p1/sheets"],
  ])("%s", (input, output) => expect(redactText(input)).toBe(output));
});

describe("error ingest", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    clearDiagnostics();
  });
  afterEach(() => vi.useRealTimers());

  function ingest() {
    const invoke = vi.fn(async () => ({}));
    const client: IngestClient = { functions: { invoke } };
    const handle = createErrorIngest(client);
    const batches = () =>
      invoke.mock.calls.map((call) => ((call as unknown[])[1] as { body: { events: { message: string }[] } }).body.events.length);
    return { handle, invoke, batches };
  }

  it("sends at the 10th event, at the 20th, and 4 s after the rest", async () => {
    const { handle, batches } = ingest();
    for (let i = 0; i < 25; i += 1) diagLog("error", "error", `failure ${i}`);
    expect(batches()).toEqual([10, 10]);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(batches()).toEqual([10, 10]);
    await vi.advanceTimersByTimeAsync(1);
    expect(batches()).toEqual([10, 10, 5]);
    handle.stop();
  });

  it("reports a repeated error once, never a refresh-token error, and only error entries", async () => {
    const { handle, invoke, batches } = ingest();
    diagLog("error", "error", "boom", { stack: "Error: boom\n at a.js:1" });
    diagLog("error", "error", "boom", { stack: "Error: boom\n at b.js:9" });
    diagLog("error", "console", "AuthApiError: Invalid Refresh Token: Already Used");
    diagLog("warn", "x", "just a warning");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(batches()).toEqual([1]);
    const body = (invoke.mock.calls[0] as unknown[])[1] as { body: Record<string, unknown> };
    expect(body.body).toMatchObject({ bundle_hash: "dev", events: [{ message: "boom", level: "error" }] });
    expect(typeof body.body.session_id).toBe("string");
    handle.stop();
  });

  it("sends the queue at once as one final batch when the tab is hidden, and at most 60 per load", async () => {
    const { handle, batches } = ingest();
    for (let i = 0; i < 7; i += 1) diagLog("error", "error", `hidden ${i}`);
    window.dispatchEvent(new Event("pagehide"));
    expect(batches()).toEqual([7]);
    for (let round = 0; round < 10; round += 1) {
      for (let i = 0; i < 10; i += 1) diagLog("error", "error", `r${round}-${i}`);
    }
    await vi.advanceTimersByTimeAsync(60_000);
    expect(batches().reduce((a, b) => a + b, 0)).toBe(60);
    handle.stop();
  });
});

describe("ApiError texts", () => {
  it("fills the payload into the code's text and shows the unknown text for other errors", () => {
    const tooLong = new ApiError("summaryTooLong", "8123 chars", { length: 8123 });
    expect(apiErrorMessage(tooLong, translatorFor("ko"))).toBe("최종 요약은 8,000자 이내로 입력해 주세요 (현재 8123자).");
    expect(apiErrorMessage(new ApiError("sheetDeleteBlockedByDeps", undefined, { deps: "RFI·이슈" }), translatorFor("en")))
      .toBe("This drawing has linked RFI·이슈 and cannot be deleted. Please remove them first and try again.");
    expect(apiErrorMessage(new Error("x"), translatorFor("en"))).toBe("Could not process the request. Please try again shortly.");
    expect(tooLong.message).toBe("api error: summaryTooLong (8123 chars)");
    const reload = "Someone else saved first — please refresh and try again.";
    expect(apiErrorMessage({ code: "40001", message: "could not serialize access" }, translatorFor("en"))).toBe(reload);
    for (const lost of [{ code: "40001", message: "could not serialize access" }, { code: "P0001", message: "STALE_CHANGE_REVIEW" }]) {
      const thrown = (() => { try { fail(lost); } catch (error) { return error; } })();
      expect(apiErrorMessage(thrown, translatorFor("en"))).toBe(reload);
    }
    expect(() => fail({ code: "42501", message: "permission denied" })).toThrow(new Error("permission denied"));
    expect([apiErrorDetail(tooLong), apiErrorDetail(new ApiError("network")), apiErrorDetail(42)]).toEqual([
      "8123 chars",
      "api error: network",
      "42",
    ]);
  });
});

describe("version gate", () => {
  it.each([
    ["0.0.4", "0.0.14", true],
    ["0.0.14", "0.0.4", false],
    ["1.2", "1.2.0", false],
    ["1.2.0", "1.2", false],
    ["1.x.3", "1.0.4", true],
    ["1.0.0.9", "1.0.0.1", false],
  ])("%s older than %s: %s", (a, b, older) => expect(isOlderVersion(a, b)).toBe(older));

  it.each([
    [{ latest: "0.0.4", min_supported: "0.0.1", kill_switch: true, notice: 5 }, { syncBlocked: true, reason: "kill_switch", updateAvailable: false, notice: null }],
    [{ latest: "0.1.0", min_supported: "0.0.5", kill_switch: false, notice: "점검" }, { syncBlocked: true, reason: "min_unsupported", updateAvailable: true, notice: "점검" }],
    [{ latest: "0.0.9", min_supported: "0.0.1", kill_switch: false }, { syncBlocked: false, reason: null, updateAvailable: true, notice: null }],
    [{ latest: "0.0.9", kill_switch: false }, DEFAULT_GATE_RESULT],
  ])("manifest %j", (manifest, result) => expect(evaluateVersionGate("0.0.4", manifest)).toEqual(result));

  it("falls back to the default result when the manifest cannot be read", async () => {
    const answers = [new Response("nope", { status: 404 }), new Response("{")];
    const fetchImpl = (async () => answers.shift() ?? Promise.reject(new Error("down"))) as unknown as typeof fetch;
    for (let i = 0; i < 3; i += 1) {
      expect(await checkVersionGate({ manifestUrl: "/app-version.json", currentVersion: "0.0.4", fetchImpl })).toEqual(
        DEFAULT_GATE_RESULT,
      );
    }
  });
});

describe("the log across sign-outs", () => {
  beforeEach(() => clearDiagnostics());

  it("keeps the log of a sign-out nobody asked for and records its cause", () => {
    diagInfo("editor", "saved markups");
    diagnosticsOnSignedOut(); // a refused refresh ends the session
    const entries = diagEntries();
    expect(entries.map((e) => e.msg)).toContain("saved markups");
    expect(entries.at(-1)).toMatchObject({ level: "warn", tag: "auth", data: { cause: expect.stringMatching(/without a sign-out request/) } });
  });

  it("clears the log when the user signs out, and only during that sign-out", async () => {
    diagInfo("editor", "previous user's work");
    await duringRequestedSignOut(async () => diagnosticsOnSignedOut());
    expect(diagEntries().map((e) => e.msg)).not.toContain("previous user's work");
    await expect(duringRequestedSignOut(() => Promise.reject(new Error("offline")))).rejects.toThrow("offline");
    diagInfo("editor", "next user's work");
    diagnosticsOnSignedOut();
    expect(diagEntries().map((e) => e.msg)).toContain("next user's work");
  });
});

describe("stale-deploy check", () => {
  it("is stale only when the served entry script differs from the running one", async () => {
    document.head.innerHTML = '<script type="text/x-inert" src="/assets/index-AbC_12.js"></script>';
    const serve = (html: string) => (async () => new Response(html)) as unknown as typeof fetch;
    expect(await isTabStale(document, serve('<script src="/assets/index-New_99.js">'))).toBe(true);
    expect(await isTabStale(document, serve('<script src="/assets/index-AbC_12.js">'))).toBe(false);
    expect(await isTabStale(document, serve("<html></html>"))).toBe(false);
    document.head.innerHTML = "";
    expect(await isTabStale(document, serve('<script src="/assets/index-New_99.js">'))).toBe(false);
  });
});

describe("stale-deploy banner", () => {
  it("offers a reload once when a module is missing and the server serves a newer build", async () => {
    const { Window } = await import("happy-dom");
    const win = new Window({ url: "https://app.norvane.kr/projects" }) as unknown as Window & typeof globalThis;
    win.document.head.innerHTML = '<script type="text/x-inert" src="/assets/index-Old_1.js"></script>';
    const served = vi.fn(async () => new Response('<script src="/assets/index-New_2.js">'));
    const reload = vi.spyOn(win.location, "reload").mockImplementation(() => {});
    vi.resetModules();
    const { installStaleDeployGuard } = await import("./stale-deploy");
    installStaleDeployGuard(translatorFor("en"), win, served as unknown as typeof fetch);

    const missing = () =>
      win.dispatchEvent(Object.assign(new win.Event("unhandledrejection"), { reason: new TypeError("Failed to fetch dynamically imported module: /assets/x.js") }));
    win.dispatchEvent(Object.assign(new win.Event("unhandledrejection"), { reason: new Error("an ordinary failure") }));
    expect(served).not.toHaveBeenCalled();
    missing();
    await vi.waitFor(() => expect(win.document.querySelector(".sd-bar")).not.toBeNull());
    missing();
    await new Promise((done) => setTimeout(done, 10));
    expect(win.document.querySelectorAll(".sd-bar")).toHaveLength(1);
    expect(served).toHaveBeenCalledTimes(1);

    const bar = win.document.querySelector(".sd-bar")!;
    expect(bar.getAttribute("role")).toBe("alert");
    expect(bar.querySelector(".sd-bar__msg")?.textContent).toBe(translatorFor("en")("stale_deploy_msg"));
    (bar.querySelector(".sd-bar__reload") as HTMLButtonElement).click();
    expect(reload).toHaveBeenCalledTimes(1);
    (bar.querySelector(".sd-bar__close") as HTMLButtonElement).click();
    expect(win.document.querySelector(".sd-bar")).toBeNull();
  });
});
