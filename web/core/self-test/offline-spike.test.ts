import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it, vi } from "vitest";
import { createStorageAdapter } from "../offline/storage-adapter";
import { createOfflineSpike, SPIKE_REPORT_PATH, type OfflineSpikeDeps } from "./offline-spike";
import { ADAPTER_SKIPPED, NO_BACKEND_URL, offlineSpikeSteps, type ProbeOptions } from "./probes";
import { runSteps } from "./steps";

const STEP_NAMES = ["env", "backendReachability", "storageManager", "opfsDetail", "createStorageAdapter", "adapterRoundtrip", "persistenceMarker", "render"];

function probeOptions(over: Partial<ProbeOptions> = {}): ProbeOptions {
  return {
    backendUrl: "http://127.0.0.1:54321",
    publishableKey: "",
    openAdapter: () => createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }),
    render: async () => ({ pageCount: 1 }),
    ...over,
  };
}

function spike(over: Partial<OfflineSpikeDeps> = {}) {
  const written: { path: string; text: string }[] = [];
  const log = vi.fn();
  const deps: OfflineSpikeDeps = {
    platform: () => "desktop",
    appVersion: () => "1.2.3",
    steps: () => offlineSpikeSteps(probeOptions()),
    writeFile: async (path, bytes) => void written.push({ path, text: new TextDecoder().decode(bytes) }),
    yieldFirst: async () => undefined,
    log,
    ...over,
  };
  return { run: createOfflineSpike(deps), written, log };
}

describe("the self-test's steps", () => {
  it("records a throwing step with its error's name and message and runs the rest", async () => {
    let now = 0;
    const results = await runSteps(
      [
        ["first", async () => ((null as unknown as { x: () => void }).x(), {})],
        ["second", async () => ((now += 4.4), { fine: true })],
        ["third", () => Promise.reject("plain text")],
      ],
      () => now,
    );
    expect(results.first).toMatchObject({ ok: false, error: expect.stringMatching(/^TypeError: /) });
    expect(results.second).toEqual({ ok: true, ms: 4, fine: true });
    expect(results.third).toEqual({ ok: false, ms: 0, error: "plain text" });
  });

  it("skips both store steps with the same text when the store cannot be made", async () => {
    const results = await runSteps(offlineSpikeSteps(probeOptions({ openAdapter: () => Promise.reject(new Error("no IndexedDB")) })));
    expect(Object.keys(results)).toEqual(STEP_NAMES);
    expect(results.createStorageAdapter).toMatchObject({ ok: false, error: "Error: no IndexedDB" });
    expect(results.adapterRoundtrip).toMatchObject({ ok: false, error: `Error: ${ADAPTER_SKIPPED}` });
    expect(results.persistenceMarker).toMatchObject({ ok: false, error: `Error: ${ADAPTER_SKIPPED}` });
    expect(results.backendReachability).toMatchObject({ ok: true, skipped: NO_BACKEND_URL });
  });

  it("leaves only the markers in the store, and tells the next start they survived", async () => {
    const idb = new IDBFactory();
    const options = probeOptions({ openAdapter: () => createStorageAdapter({ idb, opfsRoot: null }) });
    const first = await runSteps(offlineSpikeSteps(options));
    expect(first.adapterRoundtrip).toMatchObject({ ok: true, kvOk: true, blobOk: true });
    expect(first.persistenceMarker).toMatchObject({ ok: true, prior: null, kvSurvivedRestart: false, blobSurvivedRestart: false });
    const second = await runSteps(offlineSpikeSteps(options));
    expect(second.persistenceMarker).toMatchObject({ kvSurvivedRestart: true, blobSurvivedRestart: true });
    const adapter = await createStorageAdapter({ idb, opfsRoot: null });
    expect((await adapter.kvList("spike:")).sort()).toEqual(["spike:marker"]);
    expect(await adapter.blobGet("spike:blob")).toBeUndefined();
  });
});

describe("the self-test's run", () => {
  it("runs once per page and writes the report with its fields and nothing of the user", async () => {
    const { run, written, log } = spike();
    await run();
    await run();
    expect(written).toHaveLength(1);
    expect(written[0]!.path).toBe(SPIKE_REPORT_PATH);
    const report = JSON.parse(written[0]!.text);
    expect(Object.keys(report)).toEqual(["kind", "startedAtIso", "appVersion", "platform", "steps"]);
    expect(report).toMatchObject({ kind: "norvane-m0-offline-spike", appVersion: "1.2.3", platform: "desktop" });
    expect(Object.keys(report.steps)).toEqual(STEP_NAMES);
    expect(written[0]!.text).toBe(JSON.stringify(report, null, 2));
    expect(log).toHaveBeenCalledWith("info", "spike", `M0 오프라인 스파이크 리포트 기록 완료: ${SPIKE_REPORT_PATH}`, report);
  });

  it.each(["web", "mobile"] as const)("does nothing on %s", async (platform) => {
    const { run, written, log } = spike({ platform: () => platform });
    await run();
    expect(written).toEqual([]);
    expect(log).not.toHaveBeenCalled();
  });

  it("only warns when the report cannot be written", async () => {
    const { run, log } = spike({ writeFile: () => Promise.reject(new Error("not a regular file")) });
    await expect(run()).resolves.toBeUndefined();
    expect(log).toHaveBeenCalledWith("warn", "spike", "M0 오프라인 스파이크 리포트 파일 기록 실패(capabilities 회귀 신호): Error: not a regular file", expect.anything());
  });
});
