import type { Geometry, Markup } from "./markup";

export type JsonRecord = Record<string, unknown>;

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const isFiniteNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function readTime(value: unknown, fallback: Date = new Date()): Date {
  if (value instanceof Date && Number.isFinite(value.getTime())) return value;
  if (typeof value === "string") {
    const ms = Date.parse(value);
    if (Number.isFinite(ms)) return new Date(ms);
  }
  return fallback;
}

/** The markup as plain JSON: times as ISO text, absent fields left out. */
export function markupToJson(markup: Markup): JsonRecord {
  return JSON.parse(JSON.stringify(markup)) as JsonRecord;
}

/** A geometry record whose points are all finite x/y pairs. */
export function hasValidGeometry(value: unknown): value is Geometry {
  if (!isRecord(value) || !Array.isArray(value.points)) return false;
  return value.points.every((p) => isRecord(p) && isFiniteNumber(p.x) && isFiniteNumber(p.y));
}

/**
 * A markup received from outside (a peer, a PDF, the offline cache), or nothing
 * when it lacks what every reader relies on: text id and type, a finite page and
 * a geometry of finite points.
 */
export function markupFromJson(value: unknown): Markup | null {
  if (!isRecord(value)) return null;
  if (typeof value.id !== "string" || typeof value.type !== "string") return null;
  if (!isFiniteNumber(value.pageIndex) || !hasValidGeometry(value.geometry)) return null;
  const now = new Date();
  return {
    ...value,
    style: isRecord(value.style) ? value.style : {},
    createdAt: readTime(value.createdAt, now),
    updatedAt: readTime(value.updatedAt, now),
  } as unknown as Markup;
}
