// What the self-test measures of the web view for offline work: the environment, the
// backend, the storage manager, the private file system, the offline store and its
// survival across starts. Each probe cleans up after itself; only the markers stay.
import type { TransactionalStorageAdapter } from "../offline/storage-adapter";
import type { Step, StepFields } from "./steps";

export const ADAPTER_SKIPPED = "어댑터 생성 실패로 건너뜀 (createStorageAdapter 단계 참조)";
export const NO_BACKEND_URL = "백엔드 URL이 빌드에 없습니다 (목업 빌드)";
const MIB = 1024 * 1024;

export interface ProbeOptions {
  /** The backend base URL and publishable key built in; an empty key means no backend. */
  backendUrl: string;
  publishableKey: string;
  openAdapter: () => Promise<TransactionalStorageAdapter>;
  /** The page rendering step, from the document engine. */
  render: () => Promise<StepFields>;
  fetch?: typeof fetch;
  now?: () => number;
}

function envProbe(): StepFields {
  const win = window as Window & { __NORVANE_INTERNALS__?: unknown };
  return {
    origin: window.location.origin,
    userAgent: navigator.userAgent,
    isSecureContext: typeof window.isSecureContext === "boolean" ? window.isSecureContext : null,
    navigatorOnLine: typeof navigator.onLine === "boolean" ? navigator.onLine : null,
    onlineEventsAttachable: typeof window.addEventListener === "function" && "ononline" in window,
    hasShellInternals: win.__NORVANE_INTERNALS__ !== undefined,
    devicePixelRatio: typeof window.devicePixelRatio === "number" ? window.devicePixelRatio : null,
  };
}

async function backendProbe(options: ProbeOptions): Promise<StepFields> {
  if (!options.backendUrl || !options.publishableKey) return { skipped: NO_BACKEND_URL };
  const probeUrl = `${options.backendUrl.replace(/\/+$/, "")}/auth/v1/health`;
  const answer = await (options.fetch ?? fetch)(probeUrl, { headers: { apikey: options.publishableKey }, cache: "no-store" });
  return { probeUrl, httpStatus: answer.status, reachable: true };
}

async function storageManagerProbe(): Promise<StepFields> {
  const storage = (typeof navigator === "undefined" ? undefined : navigator.storage) as StorageManager | undefined;
  const fields: StepFields = {
    hasStorageManager: storage !== undefined,
    hasEstimate: typeof storage?.estimate === "function",
    hasPersist: typeof storage?.persist === "function",
    hasGetDirectory: typeof storage?.getDirectory === "function",
  };
  if (typeof storage?.estimate === "function") {
    const estimate = await storage.estimate();
    const quota = typeof estimate.quota === "number" ? estimate.quota : null;
    fields.estimateUsageBytes = estimate.usage ?? null;
    fields.estimateQuotaBytes = quota;
    fields.estimateQuotaGiB = quota === null ? null : Math.round((quota / 1024 ** 3) * 100) / 100;
  }
  fields.persisted = typeof storage?.persisted === "function" ? await storage.persisted() : null;
  fields.persistResult = typeof storage?.persist === "function" ? await storage.persist() : null;
  return fields;
}

async function opfsProbe(): Promise<StepFields> {
  const storage = navigator.storage as StorageManager | undefined;
  if (typeof storage?.getDirectory !== "function") return { gotRoot: false, failedAt: "getDirectory-missing" };
  const root = await storage.getDirectory();
  const fields: StepFields = { gotRoot: true, createdSubdir: false, createdFile: false };
  try {
    const dir = await root.getDirectoryHandle("norvane-spike", { create: true });
    fields.createdSubdir = true;
    const file = await dir.getFileHandle("probe.bin", { create: true });
    fields.createdFile = true;
    fields.hasCreateWritable = typeof file.createWritable === "function";
    fields.hasSyncAccessHandleOnMainThread = "createSyncAccessHandle" in file;
    if (typeof file.createWritable !== "function") return { ...fields, failedAt: "createWritable-missing" };
    const stream = await file.createWritable();
    await stream.write(new Uint8Array([1, 2, 3, 4]));
    await stream.close();
    fields.wrote = true;
    const back = new Uint8Array(await (await file.getFile()).arrayBuffer());
    fields.readBackEqual = back.length === 4 && back[0] === 1 && back[3] === 4;
    return fields;
  } finally {
    try {
      await root.removeEntry("norvane-spike", { recursive: true });
      fields.cleaned = true;
    } catch {
      fields.cleaned = false;
    }
  }
}

function oneMiB(): Uint8Array {
  const bytes = new Uint8Array(MIB);
  bytes[0] = 7;
  bytes[MIB - 1] = 9;
  return bytes;
}

async function roundtripProbe(adapter: TransactionalStorageAdapter, now: () => number): Promise<StepFields> {
  try {
    const record = { at: Date.now(), 한글: "확인" };
    await adapter.kvSet("spike:kv", record);
    const read = await adapter.kvGet<typeof record>("spike:kv");
    const kvOk = read?.at === record.at && read?.한글 === "확인";
    const blob = oneMiB();
    let started = now();
    await adapter.blobPut("spike:blob", blob);
    const blobPutMs1MiB = Math.round(now() - started);
    started = now();
    const back = await adapter.blobGet("spike:blob");
    const blobGetMs1MiB = Math.round(now() - started);
    const blobOk = back?.length === MIB && back[0] === 7 && back[MIB - 1] === 9;
    const requestPersistent = await adapter.requestPersistent();
    const estimate = await adapter.estimate();
    return { kvOk, blobOk, blobPutMs1MiB, blobGetMs1MiB, requestPersistent, estimate };
  } finally {
    await adapter.kvDelete("spike:kv").catch(() => undefined);
    await adapter.blobDelete("spike:blob").catch(() => undefined);
  }
}

async function markerProbe(adapter: TransactionalStorageAdapter): Promise<StepFields> {
  const prior = (await adapter.kvGet("spike:marker")) ?? null;
  const priorBlob = await adapter.blobGet("spike:marker-blob");
  await adapter.kvSet("spike:marker", { at: new Date().toISOString(), origin: window.location.origin });
  await adapter.blobPut("spike:marker-blob", new Uint8Array([4, 2]));
  return { prior, kvSurvivedRestart: prior !== null, blobSurvivedRestart: priorBlob?.length === 2 };
}

/** The steps in report order; the adapter made by one step is used by the next two. */
export function offlineSpikeSteps(options: ProbeOptions): Step[] {
  const now = options.now ?? (() => performance.now());
  let adapter: TransactionalStorageAdapter | null = null;
  const withAdapter = (probe: (made: TransactionalStorageAdapter) => Promise<StepFields>) => async () => {
    if (!adapter) throw new Error(ADAPTER_SKIPPED);
    return probe(adapter);
  };
  return [
    ["env", async () => envProbe()],
    ["backendReachability", () => backendProbe(options)],
    ["storageManager", storageManagerProbe],
    ["opfsDetail", opfsProbe],
    [
      "createStorageAdapter",
      async () => {
        adapter = await options.openAdapter();
        return { blobBackend: adapter.blobBackend };
      },
    ],
    ["adapterRoundtrip", withAdapter((made) => roundtripProbe(made, now))],
    ["persistenceMarker", withAdapter(markerProbe)],
    ["render", options.render],
  ];
}
