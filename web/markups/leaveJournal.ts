// What a page still had to save when it went away. The browser drops a save that has not
// reached the network once the page is gone, so leaving writes the unsaved difference here,
// synchronously, and the next open of that sheet by the same user sends it before listing.
// Replaying is safe when the save did land after all, or when a newer edit happened
// elsewhere since: only rows still at a version the writing page knew are overwritten.
import { localStore } from "../core/prefs/local-store";
import { isRecord, markupFromJson, markupToJson } from "./json";
import type { Markup } from "./markup";

export interface LeaveJournalEntry {
  /** The page load that wrote it; each page keeps its own entry. */
  page: string;
  /** Grows with each write of that page. */
  seq: number;
  projectId: string;
  /** Written in a live session: replayed rows are shared as the session's saves are. */
  share: boolean;
  upserts: Markup[];
  deletes: string[];
  /** Per id, the versions the page knew: row update times it loaded, edit times it sent. */
  known: Record<string, number[]>;
  /** Ids the page saw on the server (loaded or saved): gone from the server means deleted there. */
  confirmed: string[];
}

/** A row as the server has it now: its update time and the edit time in its payload. */
export interface ServerRowStamp {
  annId: string;
  updatedAt: number;
  editedAt: number | null;
  deleted: boolean;
}

const PREFIX = "norvane.leaveJournal.v1:";
const keyPrefix = (userId: string, sheetId: string) => `${PREFIX}${encodeURIComponent(userId)}:${encodeURIComponent(sheetId)}:`;

export function journalKey(userId: string, sheetId: string, page: string): string {
  return keyPrefix(userId, sheetId) + encodeURIComponent(page);
}

/** Writes the page's entry; false when the store refused it (full, absent). */
export function writeLeaveJournal(userId: string, sheetId: string, entry: LeaveJournalEntry, store = localStore()): boolean {
  if (!store) return false;
  const json = { ...entry, upserts: entry.upserts.map(markupToJson) };
  try {
    store.setItem(journalKey(userId, sheetId, entry.page), JSON.stringify(json));
    return true;
  } catch {
    return false;
  }
}

/** Every page's entry for that user and sheet; unreadable ones are dropped from the store. */
export function readLeaveJournals(userId: string, sheetId: string, store = localStore()): LeaveJournalEntry[] {
  if (!store) return [];
  const prefix = keyPrefix(userId, sheetId);
  const entries: LeaveJournalEntry[] = [];
  for (const key of storeKeys(store)) {
    if (!key.startsWith(prefix)) continue;
    const entry = parseEntry(store.getItem(key));
    if (entry) entries.push(entry);
    else store.removeItem(key);
  }
  return entries;
}

/** Removes the page's entry when it is still the one of `seq` (a later write stays). */
export function removeLeaveJournal(userId: string, sheetId: string, page: string, seq: number, store = localStore()): void {
  if (!store) return;
  const key = journalKey(userId, sheetId, page);
  try {
    if (parseEntry(store.getItem(key))?.seq === seq) store.removeItem(key);
  } catch {
    // A store that cannot be read keeps its entry; replaying it again is harmless.
  }
}

/** What to send of an entry, given the user's rows of those ids as the server has them now. */
export function replayPlan(entry: LeaveJournalEntry, rows: readonly ServerRowStamp[]): { upserts: Markup[]; deletes: string[] } {
  const byId = new Map(rows.map((row) => [row.annId, row]));
  const confirmed = new Set(entry.confirmed);
  const knownVersion = (row: ServerRowStamp) => {
    const known = entry.known[row.annId] ?? [];
    return known.includes(row.updatedAt) || (row.editedAt !== null && known.includes(row.editedAt));
  };
  const upserts = entry.upserts.filter((markup) => {
    const row = byId.get(markup.id);
    if (!row) return !confirmed.has(markup.id);
    if (row.deleted || row.editedAt === new Date(markup.updatedAt).getTime()) return false;
    return knownVersion(row);
  });
  const deletes = entry.deletes.filter((id) => {
    const row = byId.get(id);
    return row !== undefined && !row.deleted && knownVersion(row);
  });
  return { upserts, deletes };
}

function storeKeys(store: Storage): string[] {
  const keys: string[] = [];
  for (let i = 0; i < store.length; i += 1) {
    const key = store.key(i);
    if (key !== null) keys.push(key);
  }
  return keys;
}

const isStringArray = (value: unknown): value is string[] => Array.isArray(value) && value.every((v) => typeof v === "string");

function parseEntry(raw: string | null): LeaveJournalEntry | null {
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isRecord(value) || typeof value.page !== "string" || typeof value.seq !== "number" || typeof value.projectId !== "string") return null;
  if (!Array.isArray(value.upserts) || !isStringArray(value.deletes) || !isStringArray(value.confirmed) || !isRecord(value.known)) return null;
  const upserts = value.upserts.map(markupFromJson);
  if (upserts.some((m) => m === null)) return null;
  const known: Record<string, number[]> = {};
  for (const [id, stamps] of Object.entries(value.known)) {
    if (!Array.isArray(stamps) || !stamps.every((s) => typeof s === "number")) return null;
    known[id] = stamps;
  }
  return {
    page: value.page,
    seq: value.seq,
    projectId: value.projectId,
    share: value.share === true,
    upserts: upserts as Markup[],
    deletes: value.deletes,
    known,
    confirmed: value.confirmed,
  };
}
