// The offline survey store: one draft per area of a sheet (and round), created areas, hint
// memory and local photo blobs, on the page's offline store. Without a store everything
// does nothing and photos live in memory for the page's lifetime.
import { diagWarn } from "../../core/diag/log";
import { storageOpener } from "../../core/offline/open-once";
import type { TransactionalStorageAdapter } from "../../core/offline/storage-adapter";
import type { SurveyEntry } from "../model";
import type { RoundKey } from "../rounds";

export const SCHEMA = 1;
export const DRAFT_PREFIX = "survey-draft:";
const PHOTO_PREFIX = "survey-photo:";
// Every draft write also leaves a fresh stamp under its own small record, in the same
// transaction: a writer whose stamp is still the stored one knows no other tab wrote since.
const STAMP_PREFIX = "survey-stamp:";

export interface SurveyDraft {
  sheetId: string | null;
  projectId: string | null;
  area: string;
  surveyId: RoundKey;
  setKey: string;
  entries: SurveyEntry[];
  recent: Record<string, string[]>;
  updatedAt?: number;
}
interface Stored {
  schema: number;
  updatedAt: number;
}

const dash = (id: string | null | undefined) => id || "-";

export function draftKey(projectId: string | null, sheetId: string | null, area: string, round: RoundKey): string {
  return `${DRAFT_PREFIX}${dash(projectId)}|${dash(sheetId)}|${area}` + (round ? `|@${round}` : "");
}
export const draftPrefixOf = (projectId: string | null, sheetId?: string | null) => `${DRAFT_PREFIX}${dash(projectId)}|` + (sheetId === undefined ? "" : `${dash(sheetId)}|`);
export const areasKey = (projectId: string | null, sheetId: string | null) => `survey-areas:${dash(projectId)}|${dash(sheetId)}`;
/** Missing ids stay empty here, unlike the other keys. */
export const hintKey = (projectId: string | null, sheetId: string | null, area: string) => `survey-hint:${projectId ?? ""}|${sheetId ?? ""}|${area}`;

export interface SurveyStore {
  readonly ready: boolean;
  load(key: string): Promise<SurveyDraft | null>;
  save(key: string, draft: SurveyDraft): Promise<void>;
  /** The stored draft, taken from this store's own last write when no one wrote since. */
  loadLatest(key: string): Promise<SurveyDraft | null>;
  remove(key: string): Promise<void>;
  putPhoto(id: string, bytes: Uint8Array): Promise<boolean>;
  getPhoto(id: string): Promise<Uint8Array | null>;
  deletePhoto(id: string): Promise<void>;
  listAll(): Promise<{ key: string; draft: SurveyDraft }[]>;
  /** Any record of the key space (areas, hints), schema checked. */
  loadRecord<T>(key: string): Promise<T | null>;
  saveRecord(key: string, value: object): Promise<boolean>;
}

const isCurrent = (value: unknown): value is Stored => !!value && typeof value === "object" && (value as Stored).schema === SCHEMA;

export function surveyStoreOn(adapter: TransactionalStorageAdapter | null, now: () => number = Date.now): SurveyStore {
  const memoryPhotos = new Map<string, Uint8Array>();
  if (!adapter) {
    return {
      ready: false,
      load: async () => null,
      save: async () => undefined,
      loadLatest: async () => null,
      remove: async () => undefined,
      putPhoto: async (id, bytes) => (memoryPhotos.set(id, bytes), true),
      getPhoto: async (id) => memoryPhotos.get(id) ?? null,
      deletePhoto: async (id) => void memoryPhotos.delete(id),
      listAll: async () => [],
      loadRecord: async () => null,
      saveRecord: async () => false,
    };
  }
  const loadRecord = async <T,>(key: string): Promise<T | null> => {
    try {
      const value = await adapter.kvGet(key);
      return isCurrent(value) ? (value as T) : null;
    } catch {
      return null;
    }
  };
  const writeRecords = async (key: string, puts: [string, unknown][]) => {
    try {
      await adapter.kvWrite(puts);
      return true;
    } catch (error) {
      diagWarn("survey", "초안 저장 실패", { key: key.slice(0, 40), reason: String(error) });
      return false;
    }
  };
  const stored = <T extends object>(value: T) => ({ ...value, schema: SCHEMA, updatedAt: now() });
  const saveRecord = (key: string, value: object) => writeRecords(key, [[key, stored(value)]]);
  const newStamp = () => (typeof crypto !== "undefined" && "randomUUID" in crypto ? crypto.randomUUID() : `${now()}-${Math.random()}`);
  // The drafts this store wrote last, by key, with the stamp written beside them.
  const written = new Map<string, { stamp: string; draft: SurveyDraft }>();
  return {
    ready: true,
    load: (key) => loadRecord<SurveyDraft>(key),
    async save(key, draft) {
      const stamp = newStamp();
      const record = stored(draft);
      if (await writeRecords(key, [[key, record], [STAMP_PREFIX + key, stamp]])) written.set(key, { stamp, draft: record });
      else written.delete(key);
    },
    async loadLatest(key) {
      const mine = written.get(key);
      if (mine && (await adapter.kvGet(STAMP_PREFIX + key).catch(() => undefined)) === mine.stamp) return mine.draft;
      written.delete(key);
      return loadRecord<SurveyDraft>(key);
    },
    remove: async (key) => {
      written.delete(key);
      await adapter.kvWrite([], [key, STAMP_PREFIX + key]).catch(() => undefined);
    },
    async putPhoto(id, bytes) {
      try {
        await adapter.blobPut(PHOTO_PREFIX + id, bytes);
        return true;
      } catch (error) {
        diagWarn("survey", "사진을 기기에 저장하지 못했다", { id: id.slice(0, 8), reason: String(error) });
        return false;
      }
    },
    getPhoto: async (id) => (await adapter.blobGet(PHOTO_PREFIX + id).catch(() => undefined)) ?? null,
    deletePhoto: async (id) => adapter.blobDelete(PHOTO_PREFIX + id).catch(() => undefined),
    async listAll() {
      const keys = await adapter.kvList(DRAFT_PREFIX).catch(() => [] as string[]);
      const out: { key: string; draft: SurveyDraft }[] = [];
      for (const key of keys) {
        const draft = await loadRecord<SurveyDraft>(key);
        if (draft) out.push({ key, draft });
      }
      return out;
    },
    loadRecord,
    saveRecord,
  };
}

const opener = storageOpener("survey");
let shared: Promise<SurveyStore> | undefined;

/** The page's survey store, opened once. */
export function openSurveyStore(): Promise<SurveyStore> {
  return (shared ??= opener().then((adapter) => {
    if (!adapter) diagWarn("survey", "로컬 저장소를 열 수 없음 — 초안이 보존되지 않는다");
    return surveyStoreOn(adapter);
  }));
}

export interface SurveyAreasRecord {
  spec: { basements: number; aboveGround: number; roof: boolean; penthouse: boolean };
  created: string[];
}

export async function loadSurveyAreas(store: SurveyStore, projectId: string | null, sheetId: string | null): Promise<SurveyAreasRecord | null> {
  const record = await store.loadRecord<SurveyAreasRecord>(areasKey(projectId, sheetId));
  return record && Array.isArray(record.created) ? record : null;
}
export async function saveSurveyAreas(store: SurveyStore, projectId: string | null, sheetId: string | null, record: SurveyAreasRecord): Promise<void> {
  if (!(await store.saveRecord(areasKey(projectId, sheetId), record))) diagWarn("survey", "구역 설정 저장 실패");
}
export async function isOverlapHintDismissed(store: SurveyStore, projectId: string | null, sheetId: string | null, area: string): Promise<boolean> {
  const record = await store.loadRecord<{ overlapDismissed?: boolean }>(hintKey(projectId, sheetId, area));
  return record?.overlapDismissed === true;
}
export async function dismissOverlapHint(store: SurveyStore, projectId: string | null, sheetId: string | null, area: string): Promise<void> {
  if (!(await store.saveRecord(hintKey(projectId, sheetId, area), { overlapDismissed: true }))) diagWarn("survey", "안내 기억 저장 실패");
}
