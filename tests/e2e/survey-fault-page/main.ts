// One tab of the survey on a sheet and round: entries and photos written as the screen writes
// them (merged under the key's lock, photos as local blobs), the bulk push and the sync state;
// driven by the browser test through window.__nvSurvey.
import "../../../web/app/namespaces";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { readDraftEntries, writeDraftMerged } from "../../../web/survey/store/drafts";
import { BUILT_IN_CRACK_SET, derivedEntryId, newSurveyEntry, type SurveyEntry } from "../../../web/survey/model";
import { readAreaLogs, type PushTarget } from "../../../web/survey/store/push";
import { draftKey, openSurveyStore, type SurveyDraft, type SurveyStore } from "../../../web/survey/store/offlineStore";
import { localPhotoId, mergeServerEntries, pushAllSurveyAreas, surveySyncStatus, LOCAL_PHOTO, type BulkPushResult } from "../../../web/survey/store/sync";

export interface OpenOptions {
  apiUrl: string;
  key: string;
  email: string;
  password: string;
  projectId: string;
  sheetId: string;
  round: string;
}
export interface RecordSpec {
  uid: string;
  no: string;
  width: number;
  photo?: boolean;
}

const defs = BUILT_IN_CRACK_SET.defs;
let client: SupabaseClient;
let store: SurveyStore;
let options: OpenOptions;

const target = (area: string): PushTarget => ({ projectId: options.projectId, sheetId: options.sheetId, area, round: options.round, setKey: BUILT_IN_CRACK_SET.setKey });
const keyOf = (area: string) => draftKey(options.projectId, options.sheetId, area, options.round);
const draftOf = (area: string, entries: SurveyEntry[]): SurveyDraft => ({ sheetId: options.sheetId, projectId: options.projectId, area, surveyId: options.round, setKey: BUILT_IN_CRACK_SET.setKey, entries, recent: {} });
const stored = async (area: string) =>
  readDraftEntries(await store.load(keyOf(area)), defs, (no) => derivedEntryId(options.projectId, options.sheetId, area, no));

async function jpeg(): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(64, 48);
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#8a6";
  ctx.fillRect(0, 0, 64, 48);
  return new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 })).arrayBuffer());
}

const testHook = {
  async open(o: OpenOptions): Promise<void> {
    options = o;
    client = createClient(o.apiUrl, o.key, { auth: { persistSession: false, autoRefreshToken: false } });
    const { error } = await client.auth.signInWithPassword({ email: o.email, password: o.password });
    if (error) throw new Error(error.message);
    store = await openSurveyStore();
  },
  /** Records entries in an area as this tab's own changes. */
  async record(area: string, specs: RecordSpec[]): Promise<void> {
    const mine: SurveyEntry[] = [];
    for (const spec of specs) {
      const entry = newSurveyEntry(spec.no, spec.uid, defs);
      entry.values = { ...entry.values, member: "보", defect_type: "수직균열", width_mm: spec.width };
      if (spec.photo) {
        const id = crypto.randomUUID();
        if (!(await store.putPhoto(id, await jpeg()))) throw new Error("photo not kept");
        entry.photos = [{ path: LOCAL_PHOTO + id, caption: "" }];
      }
      mine.push(entry);
    }
    await writeDraftMerged(store, keyOf(area), draftOf(area, mine), new Set(mine.map((e) => e.uid)));
  },
  /** The uids of the area's stored draft, as the device holds it. */
  async stored(area: string): Promise<string[]> {
    return (await stored(area)).map((e) => e.uid);
  },
  async pushAll(current: string): Promise<BulkPushResult> {
    const draft = (await store.load(keyOf(current))) ?? draftOf(current, []);
    return pushAllSurveyAreas(client, store, { target: target(current), draft, known: new Set() }, { projectId: options.projectId, round: options.round, setKey: BUILT_IN_CRACK_SET.setKey }, defs);
  },
  /** The area as a reopened screen shows it: stored entries merged with the server's, and the sync state. */
  async area(area: string): Promise<{ entries: { uid: string; no: string; width: unknown; photos: string[] }[]; sync: string; blobs: number }> {
    let entries = await stored(area);
    let confirmed = new Map<string, string>();
    const log = (await readAreaLogs(client, target(area))).find((l) => l.status === "draft");
    if (log && Array.isArray(log.body?.entries)) ({ entries, confirmed } = mergeServerEntries(entries, log.body.entries, { projectId: options.projectId, sheetId: options.sheetId, area, defs }));
    let blobs = 0;
    for (const e of entries) for (const p of e.photos) if (localPhotoId(p.path) && (await store.getPhoto(localPhotoId(p.path)!))) blobs++;
    const sync = surveySyncStatus({ storeReady: store.ready, configured: true, serverSeen: true, lastPushFailed: false, entries, confirmed }).kind;
    return { entries: entries.map((e) => ({ uid: e.uid, no: e.no, width: e.values.width_mm, photos: e.photos.map((p) => p.path) })), sync, blobs };
  },
};

declare global {
  interface Window {
    __nvSurvey?: typeof testHook;
  }
}
window.__nvSurvey = testHook;
document.title = "ready";
