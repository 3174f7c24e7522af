// The life of one sheet's survey draft: the area's entries and the entry in progress, what the
// server confirmed, draft writes merged per entry under the draft's lock, the pushes and what
// another tab on the same draft wrote. Screens subscribe and render; connectivity only tells
// the store whether it may read the server and push, and never resets what was typed.
import type { SupabaseClient } from "@supabase/supabase-js";
import { carriedValues, derivedEntryId, FULL_AREA, newSurveyEntry, nextSurveyNumber, sortByNumber, toInputUnit, withRecent, type FieldValue, type SurveyEntry, type SurveyFieldSet, type SurveyPin } from "../model";
import type { RoundKey } from "../rounds";
import { loadAreaDraft, readServerArea } from "./areaOpen";
import { DraftWriter, keepUploadedPaths, readDraftEntries } from "./drafts";
import { draftKey, type SurveyDraft, type SurveyStore } from "./offlineStore";
import type { PushTarget } from "./push";
import { entryFingerprint, pushAllSurveyAreas, pushStoredArea, surveySyncStatus, type AreaPush, type BulkPushResult, type SyncKind } from "./sync";

export type DraftNotice =
  | { kind: "pushed"; pushed: number; photoFailures: number }
  | { kind: "stale"; unknown: number }
  | { kind: "submitted" }
  | { kind: "failed" }
  | { kind: "progress"; done: number; total: number }
  | { kind: "pushedAll"; result: BulkPushResult };

export interface DraftState {
  area: string;
  /** The key whose draft is shown; null while the area's draft is read. */
  loadedKey: string | null;
  entries: readonly SurveyEntry[];
  current: SurveyEntry;
  recent: Readonly<Record<string, string[]>>;
  /** Uid -> the stored form the server holds; an entry that differs is held on the device. */
  confirmed: ReadonlyMap<string, string>;
  serverSeen: boolean;
  serverAreas: readonly string[];
  lastPushFailed: boolean;
  pushing: boolean;
  submitted: boolean;
  online: boolean;
  sync: { kind: SyncKind; held: number };
  /** The last push outcome, numbered so that a screen shows each once. */
  notice: { seq: number; notice: DraftNotice } | null;
}

/** Tells the other tabs of the page's origin that a draft was written. */
export interface DraftChannel {
  post(key: string): void;
  listen(onWritten: (key: string) => void): () => void;
}

export function broadcastDraftChannel(): DraftChannel | null {
  if (typeof BroadcastChannel === "undefined") return null;
  const channel = new BroadcastChannel("nv-survey-drafts");
  return {
    post: (key) => channel.postMessage({ key }),
    listen(onWritten) {
      const handler = (e: MessageEvent) => typeof e.data?.key === "string" && onWritten(e.data.key);
      channel.addEventListener("message", handler);
      return () => {
        channel.removeEventListener("message", handler);
        channel.close();
      };
    },
  };
}

export interface DraftStoreOptions {
  store: SurveyStore;
  client: SupabaseClient | null;
  projectId: string;
  sheetId: string;
  round: RoundKey;
  set: SurveyFieldSet;
  online: boolean;
  area: string;
  channel?: DraftChannel | null;
  locks?: unknown;
  newUid?: () => string;
  now?: () => Date;
}

export class SurveyDraftStore {
  private state: DraftState;
  private readonly listeners = new Set<() => void>();
  private readonly writer: DraftWriter;
  /** Uids changed since the last scheduled write. */
  private dirty = new Set<string>();
  /** Uid -> the tag of the write that carries its newest change; a write that comes back with
   *  an older tag must not undo that change on screen. */
  private changedAt = new Map<string, number>();
  private writeTag = 0;
  private writtenTag = 0;
  private known = new Set<string>();
  private autoPushed = new Set<string>();
  private openSeq = 0;
  private readonly stopListening: () => void;
  private set: SurveyFieldSet;
  private readonly newUid: () => string;
  private readonly now: () => Date;
  private noticeSeq = 0;

  constructor(private readonly o: DraftStoreOptions) {
    this.set = o.set;
    this.newUid = o.newUid ?? (() => crypto.randomUUID());
    this.now = o.now ?? (() => new Date());
    this.writer = new DraftWriter(o.store, (key, merged, tag) => this.absorb(key, merged, tag), o.locks, (key) => o.channel?.post(key));
    this.state = this.withSync({
      area: o.area,
      loadedKey: null,
      entries: [],
      current: newSurveyEntry("1", this.newUid(), o.set.defs),
      recent: {},
      confirmed: new Map(),
      serverSeen: false,
      serverAreas: [],
      lastPushFailed: false,
      pushing: false,
      submitted: false,
      online: o.online,
      sync: { kind: "unknown", held: 0 },
      notice: null,
    });
    this.stopListening = o.channel?.listen((key) => void this.otherTabWrote(key)) ?? (() => undefined);
  }

  getState = (): DraftState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  get key(): string {
    return draftKey(this.o.projectId, this.o.sheetId, this.state.area, this.o.round);
  }
  get target(): PushTarget {
    return { projectId: this.o.projectId, sheetId: this.o.sheetId, area: this.state.area, round: this.o.round, setKey: this.set.setKey };
  }
  get loaded(): boolean {
    return this.state.loadedKey === this.key;
  }
  private get defs() {
    return this.set.defs;
  }
  private idOf = (area: string) => (no: string) => derivedEntryId(this.o.projectId, this.o.sheetId, area, no);
  private listed = (uid: string) => this.state.entries.some((e) => e.uid === uid);

  private withSync(s: DraftState): DraftState {
    const sync = surveySyncStatus({ storeReady: this.o.store.ready, configured: !!this.o.client, serverSeen: s.serverSeen, lastPushFailed: s.lastPushFailed, entries: s.entries, confirmed: s.confirmed });
    return { ...s, sync };
  }
  private update(change: Partial<DraftState>): void {
    this.state = this.withSync({ ...this.state, ...change });
    this.listeners.forEach((l) => l());
    this.maybeAutoPush();
  }
  private notify(notice: DraftNotice): void {
    this.update({ notice: { seq: ++this.noticeSeq, notice } });
  }

  /** Later field sets (read in the background) apply to new entries. */
  setFieldSet(set: SurveyFieldSet): void {
    this.set = set;
  }

  private draftOf(entries: readonly SurveyEntry[], recent = this.state.recent): SurveyDraft {
    const { projectId, sheetId, round } = this.o;
    return { sheetId, projectId, area: this.state.area, surveyId: round, setKey: this.set.setKey, entries: [...entries], recent: { ...recent } };
  }
  private scheduleWrite(): void {
    if (!this.loaded) return;
    const tag = ++this.writeTag;
    this.dirty.forEach((uid) => this.changedAt.set(uid, tag));
    this.writer.schedule(this.key, this.draftOf(this.state.entries), this.dirty, tag);
    this.dirty = new Set();
  }

  /** Opens an area: its draft at once, then the server's log when online. */
  async openArea(area: string, openUid?: string): Promise<void> {
    if (this.loaded) {
      this.commitCurrent();
      await this.writer.flush();
    }
    const seq = ++this.openSeq;
    this.update({ area, loadedKey: null, submitted: false, lastPushFailed: false, serverSeen: false, confirmed: new Map() });
    this.known = new Set();
    const key = this.key;
    const { draft, list } = await loadAreaDraft(this.o.store, key, this.defs, this.idOf(area), this.o.locks);
    if (seq !== this.openSeq) return;
    // Pinned entries of older drafts lacked their sheet: counts and maps find the drawing by it.
    const entries = list.map((e) => (e.pin && !e.sheetId ? { ...e, sheetId: this.o.sheetId } : e));
    const asked = entries.find((e) => e.uid === openUid);
    this.update({ entries, recent: draft?.recent ?? {}, current: asked ?? this.nextAfter(entries, draft?.recent ?? {}), loadedKey: key });
    if (entries.some((e, i) => e !== list[i])) {
      entries.forEach((e, i) => e !== list[i] && this.dirty.add(e.uid));
      this.scheduleWrite();
    }
    if (this.state.online) await this.readServer();
  }

  private nextAfter(list: readonly SurveyEntry[], recent: Record<string, string[]>, pin: SurveyPin | null = null, previous = list[list.length - 1]): SurveyEntry {
    const next = newSurveyEntry(nextSurveyNumber(list), this.newUid(), this.defs);
    if (previous) next.values = { ...next.values, ...carriedValues(previous, this.defs, recent) };
    if (pin) Object.assign(next, { pin, sheetId: this.o.sheetId });
    return next;
  }

  /** The server's log merged into what is shown; the entry in progress stays as it is. */
  private async readServer(): Promise<void> {
    const client = this.o.client;
    if (!client || !this.loaded) return;
    const key = this.key;
    const server = await readServerArea(client, this.target, this.state.entries, this.defs);
    if (!server || key !== this.key || !this.loaded) return;
    const added = server.list.filter((e) => !this.listed(e.uid));
    this.known = server.known;
    const entries = sortByNumber(server.list.map((e) => this.state.entries.find((x) => x.uid === e.uid) ?? e));
    const current = this.renumberedCurrent(entries);
    this.update({ entries, current, confirmed: server.confirmed, serverSeen: true, submitted: server.locked, serverAreas: server.serverAreas });
    // The server's entries stay on the device, so that offline the numbers go on from them.
    if (added.length) {
      added.forEach((e) => this.dirty.add(e.uid));
      this.scheduleWrite();
    }
  }

  /** The entry in progress moves past a number that another writer took. */
  private renumberedCurrent(entries: readonly SurveyEntry[]): SurveyEntry {
    const cur = this.state.current;
    if (entries.some((e) => e.uid === cur.uid) || !entries.some((e) => e.no === cur.no)) return cur;
    return { ...cur, no: nextSurveyNumber(entries) };
  }

  setOnline(online: boolean): void {
    if (online === this.state.online) return;
    this.update({ online });
    if (online && !this.state.serverSeen) void this.readServer();
  }

  /** Writes the list with `changed` marked as this tab's own. */
  private commitList(list: readonly SurveyEntry[], changed: readonly string[], extra: Partial<DraftState> = {}): void {
    changed.forEach((u) => this.dirty.add(u));
    this.update({ entries: sortByNumber(list), ...extra });
    this.scheduleWrite();
  }

  /** The entry in progress joins the list once anything was typed, pinned or photographed. */
  updateCurrent(next: SurveyEntry): void {
    const keep = this.listed(next.uid) || !!next.pin || next.photos.length > 0 || Object.keys(next.statuses).length > 0;
    if (!keep) return this.update({ current: next });
    this.commitList([...this.state.entries.filter((e) => e.uid !== next.uid), next], [next.uid], { current: next });
  }

  setValue(fieldKey: string, value: FieldValue): void {
    const cur = this.state.current;
    const values = { ...cur.values, [fieldKey]: value };
    if (fieldKey === "width_mm" && value === FULL_AREA) Object.assign(values, { length_mm: null, depth_mm: null });
    if (fieldKey === "defect_type" && cur.statuses.leaking !== "confirmed") values.leaking = typeof value === "string" && /습식|누수/.test(value);
    this.updateCurrent({ ...cur, values, statuses: { ...cur.statuses, [fieldKey]: "confirmed" } });
  }

  remember(recentKey: string, value: string): void {
    this.update({ recent: withRecent({ ...this.state.recent }, recentKey, value) });
    this.scheduleWrite();
  }

  /** Saves the entry in progress and starts the next one, with `pin` when given. */
  saveAndNext(pin: SurveyPin | null = null): void {
    let recent = { ...this.state.recent };
    const cur = this.state.current;
    for (const def of this.defs) {
      const v = cur.values[def.fieldKey];
      if (def.inputType === "number" && typeof v === "number") recent = withRecent(recent, def.fieldKey, String(toInputUnit(def, v)));
    }
    const done = { ...cur, surveyedAt: this.now().toISOString() };
    const list = sortByNumber([...this.state.entries.filter((e) => e.uid !== done.uid), done]);
    const next = this.nextAfter(list, recent, pin, done);
    this.commitList(list, [done.uid], { recent, current: next });
  }

  commitCurrent(): void {
    const cur = this.state.current;
    if (!this.listed(cur.uid) && (cur.pin || cur.photos.length || Object.keys(cur.statuses).length)) this.commitList([...this.state.entries, cur], [cur.uid]);
  }

  /** Opens a listed entry (or one from the list dialog) after keeping the one in progress. */
  choose(entry: SurveyEntry): void {
    if (entry.uid === this.state.current.uid) return;
    this.commitCurrent();
    this.update({ current: this.state.entries.find((e) => e.uid === entry.uid) ?? entry });
  }

  /** Applies a change to every entry it touches, the one in progress included. */
  changeEntries(change: (e: SurveyEntry) => SurveyEntry): void {
    const touched: string[] = [];
    const list = this.state.entries.map((e) => {
      const next = change(e);
      if (next !== e) touched.push(next.uid);
      return next;
    });
    const cur = this.state.current;
    const listedCur = list.find((e) => e.uid === cur.uid);
    const nextCur = listedCur ?? change(cur);
    if (!listedCur && nextCur !== cur && (nextCur.pin || nextCur.photos.length)) {
      list.push(nextCur);
      touched.push(nextCur.uid);
    }
    if (touched.length) this.commitList(list, touched, { current: nextCur });
    else if (nextCur !== cur) this.update({ current: nextCur });
  }

  /** New numbers by uid; the entry in progress, when not listed, takes the next free one. */
  renumber(numbers: ReadonlyMap<string, string>, currentNo?: string): void {
    const list = this.state.entries.map((e) => (numbers.has(e.uid) && numbers.get(e.uid) !== e.no ? { ...e, no: numbers.get(e.uid)! } : e));
    const changed = list.filter((e, i) => e !== this.state.entries[i]).map((e) => e.uid);
    const cur = this.state.current;
    const current = this.listed(cur.uid) ? (list.find((e) => e.uid === cur.uid) ?? cur) : { ...cur, no: currentNo ?? nextSurveyNumber(list) };
    this.commitList(list, changed, { current });
  }

  /** A merged draft came back: entries not changed here since take its form, others' entries appear. */
  private absorb(key: string, merged: SurveyDraft, tag: number): void {
    this.writtenTag = Math.max(this.writtenTag, tag);
    if (key !== this.key || !this.loaded) return;
    const newer = (uid: string) => this.dirty.has(uid) || (this.changedAt.get(uid) ?? 0) > tag;
    const mine = new Map(this.state.entries.map((e) => [e.uid, e]));
    const readBack = readDraftEntries(merged, this.defs, this.idOf(this.state.area));
    const entries = readBack.map((e) => (newer(e.uid) && mine.has(e.uid) ? mine.get(e.uid)! : e));
    for (const e of this.state.entries) if (!entries.some((x) => x.uid === e.uid)) entries.push(e);
    const sorted = sortByNumber(entries);
    const cur = this.state.current;
    const shownCur = sorted.find((e) => e.uid === cur.uid);
    this.update({ entries: sorted, current: shownCur ?? this.renumberedCurrent(sorted) });
  }

  private async otherTabWrote(key: string): Promise<void> {
    if (key !== this.key || !this.loaded) return;
    const stored = await this.o.store.load(key);
    if (stored) this.absorb(key, stored, this.writtenTag);
  }

  flush(): Promise<unknown> {
    return this.writer.flush();
  }
  /** Page hide: the pending draft also goes where a closing page can still write. */
  hide(): void {
    this.writer.hide();
  }
  async close(): Promise<void> {
    this.commitCurrent();
    await this.writer.flush();
    this.stopListening();
    this.listeners.clear();
  }

  private applyPush(pushedKey: string, result: AreaPush): void {
    if (pushedKey !== this.key) return;
    const stored = new Map(result.entries.map((e) => [e.uid, e]));
    const withPaths = (e: SurveyEntry) => keepUploadedPaths(e, stored.get(e.uid));
    const entries = this.state.entries.map(withPaths);
    const current = withPaths(this.state.current);
    const change: Partial<DraftState> = { entries, current, pushing: false };
    if (result.kind === "create" || result.kind === "update") {
      const confirmed = new Map(this.state.confirmed);
      for (const e of result.entries) {
        confirmed.set(e.uid, entryFingerprint(e));
        this.known.add(e.uid);
      }
      Object.assign(change, { confirmed, lastPushFailed: false, serverSeen: true });
      this.autoPushed.clear();
    } else if (result.kind === "submitted") change.submitted = true;
    else if (result.kind === "stale" || result.kind === "error") change.lastPushFailed = true;
    this.update(change);
    if (result.kind === "create" || result.kind === "update") this.notify({ kind: "pushed", pushed: result.pushed, photoFailures: result.photoFailures });
    else if (result.kind === "submitted") this.notify({ kind: "submitted" });
    else if (result.kind === "stale") this.notify({ kind: "stale", unknown: result.unknownNumbers?.length ?? 0 });
    else if (result.kind === "error") this.notify({ kind: "failed" });
  }

  async push(): Promise<void> {
    if (this.state.pushing || !this.loaded) return;
    this.update({ pushing: true });
    await this.writer.flush();
    const key = this.key;
    const result = await pushStoredArea(this.o.client, this.o.store, this.target, this.draftOf(this.state.entries), this.known, this.defs, this.o.locks);
    if (key !== this.key) return this.update({ pushing: false });
    this.applyPush(key, result);
  }

  async pushAll(): Promise<void> {
    if (this.state.pushing || !this.loaded) return;
    this.update({ pushing: true });
    await this.writer.flush();
    const key = this.key;
    try {
      const result = await pushAllSurveyAreas(
        this.o.client,
        this.o.store,
        { target: this.target, draft: this.draftOf(this.state.entries), known: this.known },
        { projectId: this.o.projectId, round: this.o.round, setKey: this.set.setKey },
        this.defs,
        (done, total) => this.notify({ kind: "progress", done, total }),
      );
      this.update({ pushing: false });
      if (key === this.key) await this.readServer();
      this.update({ lastPushFailed: result.failedAreas.includes(this.state.area) });
      this.notify({ kind: "pushedAll", result });
    } catch {
      this.update({ pushing: false });
      this.notify({ kind: "failed" });
    }
  }

  /** Pushed once for each state of the connection, the server check and the held count. */
  private maybeAutoPush(): void {
    const s = this.state;
    if (!s.online || !s.serverSeen || s.pushing || s.sync.held === 0 || s.submitted || !this.loaded || !this.o.client) return;
    const mark = `${this.key}|${s.online}|${s.serverSeen}|${s.sync.held}`;
    if (this.autoPushed.has(mark)) return;
    this.autoPushed.add(mark);
    queueMicrotask(() => void this.push());
  }
}
