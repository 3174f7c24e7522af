// Bringing server entries in and sending local ones out: the merge, the photo upload, the
// push of one area from its stored draft under the key's lock, the bulk push and the status.
import type { SupabaseClient } from "@supabase/supabase-js";
import { diagWarn } from "../../core/diag/log";
import { namedLock } from "../../markups/flushLock";
import { preparePhoto } from "../../workflows/issues/photo-prepare";
import { draftKey, draftPrefixOf, type SurveyDraft, type SurveyStore } from "./offlineStore";
import { readDraftEntries, surveyLockName, writeDraftMerged } from "./drafts";
import { derivedEntryId, newSurveyEntry, parseEntry, sortByNumber, storedEntry, type SurveyEntry, type SurveyFieldDef } from "../model";
import { photoExtension, surveyPhotoPath } from "./photoPath";
import { pushSurveyArea, readAreaLogs, serverEntryId, type PushResult, type PushTarget } from "./push";

const BUCKET = "drawings";
export const LOCAL_PHOTO = "local:";
export const localPhotoId = (path: string) => (path.startsWith(LOCAL_PHOTO) ? path.slice(LOCAL_PHOTO.length) : null);

export interface MergeContext {
  projectId: string | null;
  sheetId: string | null;
  area: string;
  defs: readonly SurveyFieldDef[];
}

const sortedJson = (value: unknown): string =>
  Array.isArray(value)
    ? `[${value.map(sortedJson).join(",")}]`
    : value && typeof value === "object"
      ? `{${Object.keys(value)
          .sort()
          .map((k) => `${JSON.stringify(k)}:${sortedJson((value as Record<string, unknown>)[k])}`)
          .join(",")}}`
      : JSON.stringify(value ?? null);

/** What the server holds of an entry, comparable whatever order its keys came in. */
export const entryFingerprint = (entry: SurveyEntry): string => sortedJson(storedEntry(entry));

/** Server entries into the local list: unknown ones are added, known ones only lend a note. */
export function mergeServerEntries(
  local: readonly SurveyEntry[],
  server: readonly unknown[],
  ctx: MergeContext,
): { entries: SurveyEntry[]; known: Set<string>; confirmed: Map<string, string> } {
  const byUid = new Map(local.map((e) => [e.uid, { ...e }]));
  const known = new Set<string>();
  const confirmed = new Map<string, string>();
  const added: SurveyEntry[] = [];
  for (const raw of server) {
    const id = serverEntryId({ projectId: ctx.projectId ?? "", sheetId: ctx.sheetId, area: ctx.area }, raw);
    known.add(id);
    const mine = byUid.get(id);
    const parsed = parseEntry(raw, ctx.defs, () => id);
    if (!parsed) continue;
    parsed.uid = id;
    confirmed.set(id, entryFingerprint(parsed));
    if (mine) {
      const note = parsed.values.note;
      if ((mine.values.note === null || mine.values.note === undefined || mine.values.note === "") && typeof note === "string" && note) mine.values = { ...mine.values, note };
    } else if (!added.some((e) => e.uid === id)) {
      added.push({ ...parsed, values: { ...newSurveyEntry(parsed.no, id, ctx.defs).values, ...parsed.values } });
    }
  }
  return { entries: sortByNumber([...byUid.values(), ...added]), known, confirmed };
}

/**
 * Held on the device: an entry whose stored form is not what the server confirmed, or with a
 * photo still only here. Counting by uid alone called every later edit synced.
 */
export const isHeld = (entry: SurveyEntry, confirmed: ReadonlyMap<string, string>): boolean =>
  entry.photos.some((p) => p.path.startsWith(LOCAL_PHOTO)) || confirmed.get(entry.uid) !== entryFingerprint(entry);

export type SyncKind = "noStore" | "unknown" | "synced" | "failed" | "pending";
export function surveySyncStatus(s: {
  storeReady: boolean;
  configured: boolean;
  serverSeen: boolean;
  lastPushFailed: boolean;
  entries: readonly SurveyEntry[];
  confirmed: ReadonlyMap<string, string>;
}): { kind: SyncKind; held: number } {
  const held = s.entries.filter((e) => isHeld(e, s.confirmed)).length;
  if (!s.storeReady) return { kind: "noStore", held };
  if (!s.serverSeen || !s.configured) return { kind: "unknown", held };
  if (held === 0) return { kind: "synced", held };
  return { kind: s.lastPushFailed ? "failed" : "pending", held };
}

const isDuplicate = (error: { statusCode?: string | number; message?: string } | null) =>
  !!error && (String(error.statusCode) === "409" || /already exists/i.test(error.message ?? ""));

/** Uploads one photo without overwriting; an object of the same name and size counts as ours. */
export async function uploadSurveyPhoto(
  client: SupabaseClient | null,
  photo: { projectId: string; area: string; no: string; seq: number; file: Blob & { name?: string }; photoId?: string },
): Promise<{ path: string; bytes: number } | null> {
  if (!client) return null;
  try {
    const prepared = await preparePhoto(photo.file);
    const ext = photoExtension(prepared.file.type, photo.file.name ?? "", prepared.scaled);
    const path = surveyPhotoPath(photo.projectId, photo.area, photo.no, photo.seq, photo.photoId ?? crypto.randomUUID(), ext);
    const storage = client.storage.from(BUCKET);
    const { error } = await storage.upload(path, prepared.file, { upsert: false, contentType: prepared.file.type || "image/jpeg" });
    if (error && isDuplicate(error as { statusCode?: string })) {
      const slash = path.lastIndexOf("/");
      const listed = await storage.list(path.slice(0, slash), { search: path.slice(slash + 1) });
      const same = listed.data?.find((o) => o.name === path.slice(slash + 1));
      if (same && Number((same.metadata as { size?: number } | null)?.size) === prepared.file.size) return { path, bytes: prepared.file.size };
    }
    if (error) {
      diagWarn("survey", "사진 업로드 실패", { reason: error.message });
      return null;
    }
    return { path, bytes: prepared.file.size };
  } catch (error) {
    diagWarn("survey", "사진 축소·업로드 중 예외", { reason: String(error) });
    return null;
  }
}

export const SIGNED_PHOTO_SECONDS = 3600;

export async function signSurveyPhotos(client: SupabaseClient | null, paths: readonly string[]): Promise<Map<string, string>> {
  const remote = [...new Set(paths.filter((p) => !p.startsWith(LOCAL_PHOTO)))];
  const out = new Map<string, string>();
  if (!client || remote.length === 0) return out;
  try {
    const { data, error } = await client.storage.from(BUCKET).createSignedUrls(remote, SIGNED_PHOTO_SECONDS);
    if (error) {
      diagWarn("survey", "사진 주소를 못 받음 — 썸네일이 빈 자리로 보인다", { reason: error.message });
      return out;
    }
    for (const row of data ?? []) if (row.path && row.signedUrl) out.set(row.path, row.signedUrl);
  } catch (error) {
    diagWarn("survey", "사진 주소 요청 중 예외", { reason: String(error) });
  }
  return out;
}

/** Local photos uploaded, paths replaced; the blobs are deleted by the caller once stored. */
export async function uploadPendingPhotos(
  client: SupabaseClient | null,
  store: SurveyStore,
  target: Pick<PushTarget, "projectId" | "area">,
  entries: readonly SurveyEntry[],
): Promise<{ entries: SurveyEntry[]; uploaded: string[]; failures: number }> {
  const uploaded: string[] = [];
  let failures = 0;
  const out: SurveyEntry[] = [];
  for (const entry of entries) {
    const photos = [];
    for (const [i, photo] of entry.photos.entries()) {
      const id = localPhotoId(photo.path);
      if (!id) {
        photos.push(photo);
        continue;
      }
      const bytes = await store.getPhoto(id);
      const file = bytes ? Object.assign(new Blob([bytes as BlobPart], { type: "image/jpeg" }), { name: `${entry.no}-${i + 1}.jpg` }) : null;
      const done = file ? await uploadSurveyPhoto(client, { projectId: target.projectId, area: target.area, no: entry.no, seq: i + 1, file, photoId: id }) : null;
      if (done) {
        uploaded.push(id);
        photos.push({ ...photo, path: done.path });
      } else {
        failures += 1;
        photos.push(photo);
      }
    }
    out.push({ ...entry, photos });
  }
  return { entries: out, uploaded, failures };
}

export interface AreaPush extends PushResult {
  entries: SurveyEntry[];
  photoFailures: number;
}

/**
 * One area's push from its stored draft, inside the key's lock: photos first, the draft
 * stored with their new paths before any blob goes, then the log written.
 */
export function pushStoredArea(
  client: SupabaseClient | null,
  store: SurveyStore,
  target: PushTarget,
  fallback: SurveyDraft,
  known: ReadonlySet<string>,
  defs: readonly SurveyFieldDef[],
  locks?: unknown,
): Promise<AreaPush> {
  const key = draftKey(target.projectId, target.sheetId, target.area, target.round);
  return namedLock(
    surveyLockName(key),
    async () => {
      const draft = (await store.load(key)) ?? fallback;
      const idOf = (no: string) => derivedEntryId(target.projectId, target.sheetId, target.area, no);
      const current = store.ready ? readDraftEntries(draft, defs, idOf) : fallback.entries;
      const photos = await uploadPendingPhotos(client, store, target, current);
      if (photos.uploaded.length) {
        await store.save(key, { ...draft, entries: photos.entries });
        for (const id of photos.uploaded) await store.deletePhoto(id);
      }
      const result = await pushSurveyArea(client, target, photos.entries, known);
      return { ...result, entries: photos.entries, photoFailures: photos.failures };
    },
    locks,
  );
}

export interface BulkPushResult {
  areas: number;
  ok: number;
  pushed: number;
  photoFailures: number;
  failedAreas: string[];
  submittedAreas: string[];
}

/** "전체 올리기": the current area, then every other stored draft of the project and round. */
export async function pushAllSurveyAreas(
  client: SupabaseClient | null,
  store: SurveyStore,
  current: { target: PushTarget; draft: SurveyDraft; known: ReadonlySet<string> } | null,
  scope: { projectId: string; round: PushTarget["round"]; setKey: string },
  defs: readonly SurveyFieldDef[],
  onProgress: (done: number, total: number) => void = () => undefined,
): Promise<BulkPushResult> {
  const result: BulkPushResult = { areas: 0, ok: 0, pushed: 0, photoFailures: 0, failedAreas: [], submittedAreas: [] };
  const count = (area: string, push: AreaPush) => {
    result.photoFailures += push.photoFailures;
    if (push.kind === "create" || push.kind === "update") {
      result.ok += 1;
      result.pushed += push.pushed;
    } else if (push.kind === "submitted") result.submittedAreas.push(area);
    else if (push.kind !== "empty") result.failedAreas.push(area);
  };
  let currentKey: string | null = null;
  if (current && current.draft.entries.length) {
    currentKey = draftKey(current.target.projectId, current.target.sheetId, current.target.area, current.target.round);
    result.areas += 1;
    count(current.target.area, await pushStoredArea(client, store, current.target, current.draft, current.known, defs));
  }
  const drafts = (await store.listAll()).filter(
    ({ key, draft }) => key.startsWith(draftPrefixOf(scope.projectId)) && (draft.surveyId ?? null) === scope.round && key !== currentKey && draft.entries.length > 0,
  );
  onProgress(0, drafts.length);
  for (const [i, { draft }] of drafts.entries()) {
    const target: PushTarget = { projectId: scope.projectId, sheetId: draft.sheetId, area: draft.area, round: scope.round, setKey: scope.setKey };
    result.areas += 1;
    try {
      const known = new Set<string>();
      if (client) {
        const logs = await readAreaLogs(client, target);
        const log = logs.find((l) => l.status === "draft");
        if (log && Array.isArray(log.body?.entries)) {
          const idOf = (no: string) => derivedEntryId(target.projectId, target.sheetId, target.area, no);
          const merged = mergeServerEntries(readDraftEntries(draft, defs, idOf), log.body.entries, { ...target, defs });
          merged.known.forEach((id) => known.add(id));
          const key = draftKey(target.projectId, target.sheetId, target.area, target.round);
          await writeDraftMerged(store, key, { ...draft, entries: merged.entries }, new Set());
        }
      }
      const push = await pushStoredArea(client, store, target, draft, known, defs);
      count(draft.area, push);
    } catch {
      result.failedAreas.push(draft.area);
    }
    onProgress(i + 1, drafts.length);
  }
  return result;
}

