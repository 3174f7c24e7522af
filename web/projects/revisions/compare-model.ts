// The revision compare panel's pure rules: which earlier versions can be compared, the
// timelapse's steps, and the candidate markups made from changed regions.
import type { SheetVersionEntry } from "../service/types";

export const COMPARE_RASTER_WIDTH = 1100;
export const TIMELAPSE_STEPS_PLAYED = 7;
export const TIMELAPSE_PAUSE_MS = 900;
export const CLOUD_PADDING = 8;
export const MARK_OFFSET = 6;
export const CANDIDATE_COLOR = "#f97316";

type Version = Pick<SheetVersionEntry, "id" | "versionNo" | "storagePath" | "fileType">;

/** A version the panel can open: a stored file that is a PDF (a missing type counts as PDF). */
export function isReadableVersion(version: Version): boolean {
  return Boolean(version.storagePath) && (version.fileType === null || version.fileType === "pdf");
}

const byVersion = (a: Version, b: Version) => a.versionNo - b.versionNo || a.id.localeCompare(b.id);

export interface EarlierChoice<V extends Version> {
  current: V | null;
  candidates: V[];
  skipped: number;
}

export function earlierVersions<V extends Version>(versions: readonly V[], currentSheetId: string): EarlierChoice<V> {
  const current = versions.find((v) => v.id === currentSheetId) ?? null;
  if (!current) return { current: null, candidates: [], skipped: 0 };
  const lower = versions.filter((v) => v.versionNo < current.versionNo);
  const candidates = lower.filter(isReadableVersion).sort((a, b) => b.versionNo - a.versionNo || a.id.localeCompare(b.id));
  return { current, candidates, skipped: lower.length - candidates.length };
}

export interface TimelapseStep<V extends Version> {
  from: V;
  to: V;
  index: number;
  skippedBetween: number;
}

export function timelapseSteps<V extends Version>(versions: readonly V[]): TimelapseStep<V>[] {
  const steps: TimelapseStep<V>[] = [];
  let last: V | null = null;
  let skipped = 0;
  for (const version of [...versions].sort(byVersion)) {
    if (!isReadableVersion(version)) {
      if (last) skipped++;
      continue;
    }
    if (last) steps.push({ from: last, to: version, index: steps.length, skippedBetween: skipped });
    last = version;
    skipped = 0;
  }
  return steps;
}

/** The most recent steps played and how many earlier ones were left out. */
export function stepsToPlay<T>(steps: readonly T[]): { play: T[]; leftOut: number } {
  const play = steps.slice(-TIMELAPSE_STEPS_PLAYED);
  return { play, leftOut: steps.length - play.length };
}

export interface RasterBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PageMapping {
  scaleX: number;
  scaleY: number;
  pageWidth: number;
  pageHeight: number;
}

const clamp = (value: number, max: number) => Math.min(Math.max(value, 0), max);

function toPage(x: number, y: number, map: PageMapping): { x: number; y: number } {
  return { x: clamp(x / map.scaleX, map.pageWidth), y: clamp(y / map.scaleY, map.pageHeight) };
}

export interface CandidateMarkup {
  type: "cloud" | "text";
  source: "ai";
  status: "pending";
  pageIndex: number;
  fileId: string;
  sheetId: string;
  geometry: { type: "polygon" | "point"; points: { x: number; y: number }[] };
  style: Record<string, string | number>;
  label?: string;
}

const CANDIDATE_STYLE = { strokeColor: CANDIDATE_COLOR, fillColor: "rgba(0,0,0,0)", strokeWidth: 1.5 };

function placed(fileId: string, pageIndex: number) {
  return { source: "ai" as const, status: "pending" as const, pageIndex, fileId, sheetId: `${fileId}:${pageIndex}` };
}

export function cloudCandidates(regions: readonly RasterBox[], map: PageMapping, fileId: string, pageIndex: number): CandidateMarkup[] {
  return regions.map((r) => {
    const left = r.x - CLOUD_PADDING, top = r.y - CLOUD_PADDING;
    const right = r.x + r.w + CLOUD_PADDING, bottom = r.y + r.h + CLOUD_PADDING;
    return {
      type: "cloud",
      ...placed(fileId, pageIndex),
      geometry: { type: "polygon", points: [toPage(left, top, map), toPage(right, top, map), toPage(right, bottom, map), toPage(left, bottom, map)] },
      style: { ...CANDIDATE_STYLE },
    };
  });
}

/** The first number of new marks: the sheet's next "R" number (1 when unusable) plus the marks already added here. */
export function firstMarkNumber(nextRevisionNumber: number, marksAdded: number): number {
  const next = Number.isFinite(nextRevisionNumber) ? Math.max(1, Math.floor(nextRevisionNumber)) : 1;
  return next + marksAdded;
}

export function markCandidates(regions: readonly RasterBox[], map: PageMapping, fileId: string, pageIndex: number, start: number): CandidateMarkup[] {
  return regions.map((r, i) => ({
    type: "text",
    ...placed(fileId, pageIndex),
    geometry: { type: "point", points: [toPage(r.x - CLOUD_PADDING - MARK_OFFSET, r.y - CLOUD_PADDING - MARK_OFFSET, map)] },
    style: { ...CANDIDATE_STYLE, fontColor: CANDIDATE_COLOR },
    label: `R${start + i}`,
  }));
}

/** 1 + the highest n of the file's markups labelled exactly "R" and digits. */
export function nextRevisionNumber(labels: readonly (string | undefined)[]): number {
  let highest = 0;
  for (const label of labels) {
    const match = /^R(\d+)$/.exec(label ?? "");
    if (match) highest = Math.max(highest, Number(match[1]));
  }
  return highest + 1;
}

/** A kind stays applied while its candidates are still pending (or their count is unknown). */
export function isAlreadyApplied(recorded: number | undefined, pendingNow: number | null | undefined): boolean {
  if (recorded === undefined) return false;
  return pendingNow === null || pendingNow === undefined || pendingNow >= recorded;
}

export function renderScaleFor(pageWidth: number): number {
  return pageWidth > 0 ? COMPARE_RASTER_WIDTH / pageWidth : 1;
}
