// Writing area drafts when two tabs hold the same one. Every write runs under the key's lock
// and merges by uid: entries this tab changed win, the others come from the store, entries
// only the store holds stay (and appear in this tab). Nothing is ever dropped. Page hide
// cannot wait for a lock, so it also leaves the pending draft in local storage, one entry
// per page load, merged by the next open.
import { localStore } from "../../core/prefs/local-store";
import { namedLock } from "../../markups/flushLock";
import { mergeRecent, nextSurveyNumber, parseEntry, sortByNumber, type SurveyEntry, type SurveyFieldDef } from "../model";
import { uploadedPhotoId } from "./photoPath";
import type { SurveyDraft, SurveyStore } from "./offlineStore";

export const DRAFT_WRITE_DELAY_MS = 250;
export const surveyLockName = (key: string) => `nv-survey:${key}`;

/** A photo uploaded meanwhile keeps its storage path: a local path put back would be lost on the next push. */
export function keepUploadedPaths(mine: SurveyEntry, theirs: SurveyEntry | undefined): SurveyEntry {
  const uploaded = new Map<string, string>((theirs?.photos ?? []).flatMap((p) => (uploadedPhotoId(p.path) ? [[`local:${uploadedPhotoId(p.path)}`, p.path] as const] : [])));
  if (!mine.photos.some((p) => uploaded.has(p.path))) return mine;
  return { ...mine, photos: mine.photos.map((p) => ({ ...p, path: uploaded.get(p.path) ?? p.path })) };
}

/**
 * Per entry: this tab's changed entries win, the stored ones otherwise, entries only the store
 * holds stay. A new entry of this tab whose number another tab took meanwhile moves to the next
 * free number, so numbers stay unique.
 */
export function mergeDrafts(mine: SurveyDraft, stored: SurveyDraft | null, changed: ReadonlySet<string>): SurveyDraft {
  if (!stored) return mine;
  const theirs = new Map(stored.entries.map((e) => [e.uid, e]));
  const entries = mine.entries.map((e) => (changed.has(e.uid) ? keepUploadedPaths(e, theirs.get(e.uid)) : (theirs.get(e.uid) ?? e)));
  const listed = new Set(entries.map((e) => e.uid));
  for (const e of stored.entries) if (!listed.has(e.uid)) entries.push(e);
  const taken = new Set(stored.entries.map((e) => e.no));
  for (const [i, e] of entries.entries()) {
    if (theirs.has(e.uid) || !changed.has(e.uid) || !taken.has(e.no)) continue;
    const others = entries.filter((x) => x.uid !== e.uid);
    if (others.some((x) => x.no === e.no)) entries[i] = { ...e, no: nextSurveyNumber(entries) };
  }
  return { ...mine, entries: sortByNumber(entries), recent: mergeRecent(mine.recent, stored.recent ?? {}) };
}

/** Writes the draft merged with the stored one; the merged draft is what this tab shows next. */
export function writeDraftMerged(store: SurveyStore, key: string, draft: SurveyDraft, changed: ReadonlySet<string>, locks?: unknown): Promise<SurveyDraft> {
  return namedLock(
    surveyLockName(key),
    async () => {
      const merged = mergeDrafts(draft, await store.loadLatest(key), changed);
      await store.save(key, merged);
      return merged;
    },
    locks,
  );
}

/** A stored draft with its entries checked and given uids. */
export function readDraftEntries(draft: SurveyDraft | null, defs: readonly SurveyFieldDef[], idOf: (no: string) => string): SurveyEntry[] {
  return (draft?.entries ?? []).flatMap((raw) => parseEntry(raw, defs, idOf) ?? []);
}

// The pending drafts a page leaves behind when it goes away.
const JOURNAL_PREFIX = "nv.surveyJournal.v1:";
interface JournalEntry {
  key: string;
  draft: SurveyDraft;
  changed: string[];
}
const PAGE_ID = typeof crypto !== "undefined" && "randomUUID" in crypto ? crypto.randomUUID() : String(Math.random());

export function writeSurveyJournal(pending: readonly JournalEntry[], page = PAGE_ID, store = localStore()): boolean {
  if (!store) return false;
  try {
    if (pending.length === 0) store.removeItem(JOURNAL_PREFIX + page);
    else store.setItem(JOURNAL_PREFIX + page, JSON.stringify(pending));
    return true;
  } catch {
    return false;
  }
}

/** Merges every page's journal entries for the key into the store and clears them. */
export async function replaySurveyJournals(surveyStore: SurveyStore, key: string, store = localStore(), locks?: unknown): Promise<void> {
  if (!store) return;
  for (let i = store.length - 1; i >= 0; i--) {
    const name = store.key(i);
    if (!name?.startsWith(JOURNAL_PREFIX)) continue;
    let entries: JournalEntry[];
    try {
      entries = JSON.parse(store.getItem(name) ?? "[]") as JournalEntry[];
      if (!Array.isArray(entries)) throw new Error("not a list");
    } catch {
      store.removeItem(name);
      continue;
    }
    const mine = entries.filter((e) => e?.key === key && e.draft && Array.isArray(e.draft.entries));
    if (mine.length === 0) continue;
    for (const entry of mine) await writeDraftMerged(surveyStore, key, entry.draft, new Set(entry.changed), locks);
    const rest = entries.filter((e) => !mine.includes(e));
    if (rest.length) store.setItem(name, JSON.stringify(rest));
    else store.removeItem(name);
  }
}

/**
 * The draft writes: a change is written 250 ms later; a newer change first writes the previous
 * one at once. `flush` writes what is pending now (area switch, close, hide). Each write carries
 * its caller's tag back with the merged draft.
 */
export class DraftWriter {
  private pending: { key: string; draft: SurveyDraft; changed: Set<string>; tag: number } | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private chain: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly store: SurveyStore,
    private readonly onMerged: (key: string, draft: SurveyDraft, tag: number) => void,
    private readonly locks?: unknown,
    private readonly onWritten: (key: string) => void = () => undefined,
  ) {}

  schedule(key: string, draft: SurveyDraft, changedUids: Iterable<string>, tag = 0): void {
    const changed = new Set(changedUids);
    if (this.pending && this.pending.key === key) for (const uid of this.pending.changed) changed.add(uid);
    if (this.pending) void this.flush();
    this.pending = { key, draft, changed, tag };
    this.timer = setTimeout(() => void this.flush(), DRAFT_WRITE_DELAY_MS);
  }

  flush(): Promise<unknown> {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    const job = this.pending;
    this.pending = null;
    if (job) {
      this.chain = this.chain
        .then(() => writeDraftMerged(this.store, job.key, job.draft, job.changed, this.locks))
        .then((merged) => {
          writeSurveyJournal([]);
          this.onWritten(job.key);
          this.onMerged(job.key, merged, job.tag);
        })
        .catch(() => undefined);
    }
    return this.chain;
  }

  /** Page hide: the lock may never be granted, so the pending draft also goes to the journal. */
  hide(): void {
    const job = this.pending;
    if (job && this.store.ready) writeSurveyJournal([{ key: job.key, draft: job.draft, changed: [...job.changed] }]);
    void this.flush();
  }
}
