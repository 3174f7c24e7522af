// The floor split's pages: their default titles, the floors they are given by hand or by the
// AI proxy, and the file names they upload under.
import { MAX_ABOVE, MAX_BASEMENT, formatFloorCodes, normalizeFloorCodes, parseFloorCodes } from "../floors";

export interface FloorSuggestion {
  title: string;
  floors: string[];
  kind: string;
  confidence: number | null;
}

export interface SplitPage {
  index: number;
  title: string;
  floors: string[];
  confirmed: boolean;
  suggestion: FloorSuggestion | null;
}

export const LOW_CONFIDENCE = 0.6;
export const DEFAULT_BASEMENTS = 1;
export const DEFAULT_ABOVE = 4;

export function splitBaseName(fileName: string): string {
  return fileName.replace(/\.pdf$/i, "").trim() || "drawing";
}

/** One unconfirmed entry per page, titled by the template with the page number padded to the count's digits. */
export function initialSplitPages(pageCount: number, titleFor: (n: string) => string): SplitPage[] {
  const digits = String(pageCount).length;
  return Array.from({ length: pageCount }, (_, index) => ({
    index,
    title: titleFor(String(index + 1).padStart(digits, "0")),
    floors: [],
    confirmed: false,
    suggestion: null,
  }));
}

export function toggleFloor(page: SplitPage, code: string): SplitPage {
  const floors = page.floors.includes(code) ? page.floors.filter((c) => c !== code) : [...page.floors, code];
  return { ...page, floors: normalizeFloorCodes(floors), confirmed: true };
}

export function markReference(page: SplitPage): SplitPage {
  return { ...page, floors: [], confirmed: true };
}

export function acceptSuggestion(page: SplitPage): SplitPage {
  return { ...page, confirmed: true };
}

export type PageBadge = "decided" | "aiLow" | "aiSuggested" | "undecided";

export function pageBadge(page: SplitPage): PageBadge {
  if (page.confirmed) return "decided";
  if (page.suggestion) return (page.suggestion.confidence ?? 1) < LOW_CONFIDENCE ? "aiLow" : "aiSuggested";
  return "undecided";
}

export function isReferencePressed(page: SplitPage): boolean {
  return page.floors.length === 0 && (page.confirmed || page.suggestion !== null);
}

/** The chips every page offers: basements from the deepest up, floors from 1F up, RF and PH. */
export function stepperFloorCodes(basements: number, above: number): string[] {
  const below = Array.from({ length: basements }, (_, i) => `B${basements - i}`);
  return [...below, ...Array.from({ length: above }, (_, i) => `${i + 1}F`), "RF", "PH"];
}

export interface AiPageAnswer {
  index?: unknown;
  title?: unknown;
  floors?: unknown;
  kind?: unknown;
  confidence?: unknown;
}

function suggestionOf(answer: AiPageAnswer): FloorSuggestion {
  const floors = Array.isArray(answer.floors) ? answer.floors.filter((f): f is string => typeof f === "string") : [];
  const kind = typeof answer.kind === "string" ? answer.kind : "";
  return {
    title: typeof answer.title === "string" ? answer.title.trim() : "",
    floors: kind === "floor_plan" ? parseFloorCodes(floors.join(",")) : [],
    kind,
    confidence: typeof answer.confidence === "number" && Number.isFinite(answer.confidence) ? answer.confidence : null,
  };
}

export interface Steppers {
  basements: number;
  above: number;
}

/** Applies the AI answer to unconfirmed pages only, and grows the steppers to what it found. */
export function applyAiAnswer(pages: SplitPage[], answers: readonly AiPageAnswer[], steppers: Steppers): { pages: SplitPage[]; steppers: Steppers } {
  const byIndex = new Map(answers.filter((a) => typeof a.index === "number").map((a) => [a.index as number, suggestionOf(a)]));
  let { basements, above } = steppers;
  const next = pages.map((page) => {
    const suggestion = byIndex.get(page.index);
    if (page.confirmed || !suggestion) return page;
    for (const code of suggestion.floors) {
      const b = /^B(\d)$/.exec(code);
      if (b) basements = Math.max(basements, Math.min(MAX_BASEMENT, Number(b[1])));
      const f = /^(\d+)F$/.exec(code);
      if (f) above = Math.max(above, Math.min(MAX_ABOVE, Number(f[1])));
    }
    return { ...page, floors: suggestion.floors, title: suggestion.title || page.title, suggestion };
  });
  return { pages: next, steppers: { basements, above } };
}

export function pagesLeft(pages: readonly SplitPage[]): number {
  return pages.filter((p) => !p.confirmed).length;
}

export function canSubmitSplit(pages: readonly SplitPage[]): boolean {
  return pages.length > 0 && pages.every((p) => p.confirmed && p.title.trim() !== "");
}

// Characters no file system takes in a name, and control characters.
const UNSAFE_NAME = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;

/** File names of the pages' titles: cleaned, numbered on repeats (ignoring case), ".pdf". */
export function splitFileNames(titles: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return titles.map((title) => {
    const base = title.replace(UNSAFE_NAME, " ").replace(/\s+/g, " ").trim() || "drawing";
    const key = base.toLowerCase();
    const count = (seen.get(key) ?? 0) + 1;
    seen.set(key, count);
    return `${count === 1 ? base : `${base} (${count})`}.pdf`;
  });
}

export function floorByIndex(pages: readonly SplitPage[]): Record<number, string | null> {
  return Object.fromEntries(pages.map((p) => [p.index, formatFloorCodes(p.floors)]));
}
