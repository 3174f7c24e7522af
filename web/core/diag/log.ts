// The session diagnostics log: a bounded ring that every module writes to, whose tail
// is kept for the next session.
import { redactText } from "./redact";

export type DiagLevel = "info" | "warn" | "error";
export interface DiagEntry {
  seq: number;
  t: number;
  level: DiagLevel;
  tag: string;
  msg: string;
  data?: unknown;
}

export const RING_SIZE = 1000;
export const TAIL_SIZE = 200;
export const TAIL_KEY = "dv-diag-tail";
const MAX_STRING = 600;
const MAX_DATA = 4000;

let ring: DiagEntry[] = [];
let prior: DiagEntry[] = [];
let seq = 0;
let verbose = false;
const listeners = new Set<(entry: DiagEntry) => void>();

function textOf(value: unknown): string {
  try {
    return redactText(String(value));
  } catch {
    return "[unprintable]";
  }
}

/** A clipped, redacted deep copy of logged data. */
export function clipData(value: unknown): unknown {
  if (value === null || value === undefined) return value;
  try {
    const json = JSON.stringify(value, (_key, v: unknown) => {
      if (typeof v !== "string") return v;
      const safe = redactText(v);
      return safe.length > MAX_STRING ? `${safe.slice(0, MAX_STRING)}…` : safe;
    });
    if (json === undefined) return textOf(value);
    if (json.length > MAX_DATA) return "[truncated]";
    return JSON.parse(json) as unknown;
  } catch {
    return textOf(value);
  }
}

export function diagLog(level: DiagLevel, tag: string, msg: string, data?: unknown): void {
  try {
    const entry: DiagEntry = { seq: seq++, t: Date.now(), level, tag, msg: textOf(msg) };
    if (data !== undefined) entry.data = clipData(data);
    ring.push(entry);
    if (ring.length > RING_SIZE) ring.shift();
    for (const listener of [...listeners]) {
      try {
        listener(entry);
      } catch {
        // One listener's failure stops no other.
      }
    }
  } catch {
    // Logging never throws into its caller.
  }
}

export const diagInfo = (tag: string, msg: string, data?: unknown) => diagLog("info", tag, msg, data);
export const diagWarn = (tag: string, msg: string, data?: unknown) => diagLog("warn", tag, msg, data);
/** High-frequency events (zoom, cursor moves), kept only while verbose logging is on. */
export const diagVerbose = (tag: string, msg: string, data?: unknown) => {
  if (verbose) diagLog("info", tag, msg, data);
};

export const diagEntries = (): DiagEntry[] => [...ring];
export const diagPriorEntries = (): DiagEntry[] => [...prior];

export function subscribeDiagnostics(listener: (entry: DiagEntry) => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export const isDiagVerbose = () => verbose;
export function setDiagVerbose(on: boolean): void {
  if (on === verbose) return;
  verbose = on;
  diagInfo("diag", on ? "상세 로깅 켜짐 (zoom·cursor 포함)" : "상세 로깅 꺼짐");
}

function removeTail(): void {
  try {
    localStorage.removeItem(TAIL_KEY);
  } catch {
    // Nothing to keep then.
  }
}

export function clearDiagnostics(): void {
  ring = [];
  prior = [];
  seq = 0;
  removeTail();
  diagInfo("diag", "로그 초기화됨");
}

export function writeDiagnosticsTail(): void {
  try {
    localStorage.setItem(TAIL_KEY, JSON.stringify(ring.slice(-TAIL_SIZE)));
  } catch {
    // A full store keeps no tail.
  }
}

export function loadPriorTail(): void {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(TAIL_KEY) ?? "null");
    if (Array.isArray(parsed)) prior = (parsed as DiagEntry[]).slice(-TAIL_SIZE);
  } catch {
    prior = [];
  }
}

export function exportDiagnostics(): string {
  return JSON.stringify({ prior, current: ring }, null, 2);
}
