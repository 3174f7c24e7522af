// What a rendered page offers to pointer and keyboard alike: the sections' highlights, the
// paragraphs outside them that can be edited and the picture slots, in reading order, so that
// Tab walks the page as it reads.
import type { HwpImageSlot, HwpTextRun } from "../../documents/hwp/hwpBridge";
import { paragraphBox, type Box } from "./highlights";
import type { PaneLocation } from "./locations";

export type PageStop =
  | { kind: "section"; key: string; box: Box; loc: PaneLocation }
  | { kind: "paragraph"; key: string; box: Box; sec: number; para: number; text: string }
  | { kind: "slot"; key: string; box: Box; slot: HwpImageSlot };

/** How much of a paragraph's text names its keyboard stop. */
export const STOP_TEXT_MAX = 60;

const cut = (text: string) => (text.length > STOP_TEXT_MAX ? `${text.slice(0, STOP_TEXT_MAX - 1)}…` : text);

interface Ordered {
  target: PageStop;
  order: [number, number, number, number, number];
}

/**
 * The page's targets in reading order: paragraph by paragraph, a slot after the text of the
 * paragraph that holds it. Paragraph targets are left out when the page cannot be edited, and
 * a paragraph that is a section's place is reached through that section's highlight.
 */
export function pageStops(runs: readonly HwpTextRun[], locations: readonly PaneLocation[], slots: readonly HwpImageSlot[], paragraphs: boolean): PageStop[] {
  const items: Ordered[] = [];
  const sectionAt = new Map(locations.map((loc) => [`${loc.sec}:${loc.para}`, loc]));
  for (const loc of locations) {
    const box = paragraphBox(runs, loc.sec, loc.para);
    if (box) items.push({ target: { kind: "section", key: `s:${loc.title}`, box, loc }, order: [loc.sec, loc.para, 0, 0, 0] });
  }
  if (paragraphs) {
    const texts = new Map<string, { sec: number; para: number; text: string }>();
    for (const run of runs) {
      if (run.cellPath?.length) continue;
      const key = `${run.secIdx}:${run.paraIdx}`;
      if (sectionAt.has(key)) continue;
      const entry = texts.get(key) ?? { sec: run.secIdx, para: run.paraIdx, text: "" };
      entry.text += run.text ?? "";
      texts.set(key, entry);
    }
    for (const [key, { sec, para, text }] of texts) {
      const name = text.replace(/\s+/g, " ").trim();
      const box = paragraphBox(runs, sec, para);
      if (name && box) items.push({ target: { kind: "paragraph", key: `p:${key}`, box, sec, para, text: cut(name) }, order: [sec, para, 0, 0, 0] });
    }
  }
  slots.forEach((slot, i) => {
    items.push({ target: { kind: "slot", key: `i:${i}`, box: slot, slot }, order: [slot.sec, slot.parentPara, 1, slot.y, slot.x] });
  });
  const before = (a: Ordered, b: Ordered) => a.order.reduce((d, v, i) => d || v - b.order[i]!, 0);
  return items.sort(before).map((item) => item.target);
}
