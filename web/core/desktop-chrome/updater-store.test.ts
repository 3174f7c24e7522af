import { afterEach, describe, expect, it, vi } from "vitest";
import { diagEntries } from "../diag/log";
import { BYTES_RID, installFakeShell, removeFakeShell, UPDATE } from "./fake-shell";
import { createUpdater, UPDATE_INTERVAL_MS, type UpdaterState } from "./updater-store";

afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
});

const never = () => Promise.resolve(false);
const updaterLogs = () => diagEntries().filter((entry) => entry.tag === "updater");

function watch(updater: ReturnType<typeof createUpdater>): UpdaterState[] {
  const seen: UpdaterState[] = [];
  updater.subscribe((state) => seen.push(state));
  return seen;
}

describe("download progress", () => {
  const started = (contentLength: number | null) => ({ event: "Started", data: { contentLength } });
  const chunk = (chunkLength: number) => ({ event: "Progress", data: { chunkLength } });
  it.each([
    ["unknown length", [started(null), chunk(5), chunk(5)], [undefined, undefined, undefined]],
    ["three equal chunks", [started(3), chunk(1), chunk(1), chunk(1)], [undefined, 33, 67, 100]],
    ["more bytes than announced", [started(10), chunk(8), chunk(8)], [undefined, 80, 100]],
    ["length zero", [started(0), chunk(4)], [undefined, undefined]],
  ])("%s", async (_name, events, percents) => {
    installFakeShell({ events: [...events, { event: "Finished" }] });
    const updater = createUpdater();
    const seen = watch(updater);
    await updater.checkForUpdate();
    const downloading = seen.flatMap((s) => (s.phase === "downloading" ? [s.percent] : []));
    expect(downloading).toEqual(percents);
    expect(updater.state()).toEqual({ phase: "ready", version: "0.0.16", notes: UPDATE.body, installing: false });
    expect(updaterLogs().at(-1)?.msg).toBe("v0.0.16 다운로드 완료 — 재시작 시 적용");
  });

  it("goes back to idle when the shell knows no newer release", async () => {
    installFakeShell({ noUpdate: true });
    const updater = createUpdater();
    const seen = watch(updater);
    await updater.checkForUpdate();
    expect(seen.map((s) => s.phase)).toEqual(["checking", "idle"]);
  });
});

describe("failures", () => {
  it.each([
    ["check", "https://127.0.0.1:8080/releases/beta/latest.json: connection refused", "업데이트 확인 실패(비치명적): ", []],
    ["download", "download failed: HTTP 404", "업데이트 확인 실패(비치명적): ", [UPDATE.rid]],
    ["install", "signature does not match the update key", "설치/재시작 실패: ", [UPDATE.rid, BYTES_RID]],
    ["restart", "could not re-execute", "설치/재시작 실패: ", [UPDATE.rid, BYTES_RID]],
  ] as const)("at %s: a warning, idle, handles released", async (command, hostText, prefix, closedRids) => {
    const shell = installFakeShell({ fail: { [command]: hostText } });
    const updater = createUpdater();
    await updater.checkForUpdate();
    await updater.installUpdateAndRelaunch(never);
    const last = updaterLogs().at(-1);
    expect(last?.level).toBe("warn");
    expect(last?.msg).toBe(prefix + hostText);
    expect(updater.state()).toEqual({ phase: "idle" });
    expect(shell.closed).toEqual(closedRids);
    // The next check starts over.
    await updater.checkForUpdate();
    expect(shell.calls("plugin:updater|check")).toHaveLength(2);
  });

  it("reports a missing shell as a warning", async () => {
    const updater = createUpdater();
    await updater.checkForUpdate();
    expect(updaterLogs().at(-1)?.msg).toContain("업데이트 확인 실패(비치명적): 데스크톱 셸의 업데이트 플러그인");
    expect(updater.state().phase).toBe("idle");
  });
});

describe("timer and install", () => {
  it("checks every four hours until an update is ready, then never again; starts once", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ noUpdate: true });
    const updater = createUpdater();
    updater.startUpdater();
    updater.startUpdater();
    await vi.advanceTimersByTimeAsync(UPDATE_INTERVAL_MS);
    expect(shell.calls("plugin:updater|check")).toHaveLength(2);
    const ready = installFakeShell();
    await vi.advanceTimersByTimeAsync(UPDATE_INTERVAL_MS);
    expect(updater.state().phase).toBe("ready");
    await vi.advanceTimersByTimeAsync(3 * UPDATE_INTERVAL_MS);
    expect(ready.calls("plugin:updater|check")).toHaveLength(1);
  });

  it("installs once however often it is asked, with the kept handles", async () => {
    const shell = installFakeShell();
    const updater = createUpdater();
    await updater.checkForUpdate();
    // A restart that works never answers, so neither call settles.
    void updater.installUpdateAndRelaunch(never);
    expect(updater.state()).toMatchObject({ phase: "ready", installing: true });
    void updater.installUpdateAndRelaunch(never);
    await vi.waitFor(() => expect(shell.calls("plugin:process|restart")).toHaveLength(1));
    expect(shell.calls("plugin:updater|install")).toEqual([
      ["plugin:updater|install", { updateRid: UPDATE.rid, bytesRid: BYTES_RID }],
    ]);
  });

  it("asks before restarting over unsaved work, and a refusal installs nothing", async () => {
    const shell = installFakeShell();
    const updater = createUpdater();
    await updater.checkForUpdate();
    const guard = (event: Event) => event.preventDefault();
    window.addEventListener("beforeunload", guard);
    try {
      const ask = vi.fn(never);
      await updater.installUpdateAndRelaunch(ask);
      expect(ask).toHaveBeenCalledTimes(1);
      expect(shell.calls("plugin:updater|install")).toHaveLength(0);
      expect(updater.state()).toMatchObject({ phase: "ready", installing: false });
      void updater.installUpdateAndRelaunch(() => Promise.resolve(true));
      await vi.waitFor(() => expect(shell.calls("plugin:process|restart")).toHaveLength(1));
    } finally {
      window.removeEventListener("beforeunload", guard);
    }
  });

  it("does nothing without a downloaded update", async () => {
    const shell = installFakeShell();
    await createUpdater().installUpdateAndRelaunch(never);
    expect(shell.invoke).not.toHaveBeenCalled();
  });
});
