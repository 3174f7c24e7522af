// Photo sheets in an HWP template: runs of pages laid out with picture slots, each titled by
// the text above its first slot (or on one of the three pages before it).
import type { HwpDocument, HwpTextRun } from "./hwpBridge";

export interface PadRun {
  start: number;
  end: number;
  slots: number;
}

export interface PhotoPad {
  title: string;
  excerpt: string;
  partId: string;
  partFormat: string | null;
  pageStart: number;
  pageEnd: number;
  slots: number;
}

export interface TemplatePart {
  id: string;
  name: string;
  format?: string | null;
}

const TITLE_CHARS = 160;
const TITLE_MIN_CHARS = 4;
const PAGES_LOOKED_BACK = 3;
const EXCERPT_CHARS = 80;

/** Consecutive pages with at least `minimum` slots each. */
export function groupPadPages(slotCounts: readonly number[], minimum = 2): PadRun[] {
  const runs: PadRun[] = [];
  let open: PadRun | null = null;
  slotCounts.forEach((count, page) => {
    if (count < minimum) {
      open = null;
      return;
    }
    if (open) {
      open.end = page;
      open.slots += count;
    } else {
      open = { start: page, end: page, slots: count };
      runs.push(open);
    }
  });
  return runs;
}

function titleOn(doc: HwpDocument, page: number, limit: number): string | null {
  const byPlace = (a: HwpTextRun, b: HwpTextRun) => a.y - b.y || a.x - b.x;
  const candidates = [...doc.pageTextRuns(page)].sort(byPlace).flatMap((run) => {
    const text = (doc.paraText(run.secIdx, run.paraIdx, TITLE_CHARS) ?? "").trim();
    return text.length >= TITLE_MIN_CHARS ? [{ text, y: run.y }] : [];
  });
  if (candidates.length === 0) return null;
  return (candidates.filter((c) => c.y < limit).at(-1) ?? candidates[0]!).text;
}

export function detectPhotoPads(doc: HwpDocument, part: TemplatePart): PhotoPad[] {
  const slotsOf = Array.from({ length: doc.pageCount }, (_, page) => doc.pageImageSlots(page));
  return groupPadPages(slotsOf.map((slots) => slots.length)).flatMap((run) => {
    const firstSlot = slotsOf[run.start]![0]!;
    let title: string | null = null;
    for (let page = run.start; page >= Math.max(0, run.start - PAGES_LOOKED_BACK) && title === null; page--) {
      title = titleOn(doc, page, page === run.start ? firstSlot.y : Infinity);
    }
    if (title === null) return [];
    return [{
      title: `${part.name} 사진 대지 (p${run.start + 1}–${run.end + 1})`,
      excerpt: title.slice(0, EXCERPT_CHARS),
      partId: part.id,
      partFormat: part.format ?? null,
      pageStart: run.start,
      pageEnd: run.end,
      slots: run.slots,
    }];
  });
}
