// A person's own edits of form paragraphs in the document pane, put back into the opened
// document: at the paragraph they were made in, or wherever its original text now stands.
import type { HwpDocument } from "../../documents/hwp/hwpBridge";
import type { DocParagraph } from "../fill/locate";
import { collapse } from "../fill/text";

export interface SavedParagraphEdit {
  text: string;
  orig: string;
}

export const paragraphKey = (sec: number, para: number): string => `${sec}:${para}`;

export function parseParagraphKey(key: string): { sec: number; para: number } | null {
  const match = /^(\d+):(\d+)$/.exec(key);
  return match ? { sec: Number(match[1]), para: Number(match[2]) } : null;
}

type EditedDocument = Pick<HwpDocument, "paraText" | "replaceParaText">;

const holds = (doc: EditedDocument, sec: number, para: number, wanted: string): boolean => collapse(doc.paraText(sec, para) ?? "") === wanted;

/** Applies the saved edits; gives, by the paragraph each landed in, the key it is saved under. */
export function applyPaneParagraphEdits(
  doc: EditedDocument,
  paragraphs: readonly DocParagraph[],
  edits: Readonly<Record<string, SavedParagraphEdit>>,
): Map<string, string> {
  const landed = new Map<string, string>();
  for (const [key, edit] of Object.entries(edits)) {
    const wanted = collapse(edit.orig);
    if (!wanted) continue;
    const at = parseParagraphKey(key);
    const free = (sec: number, para: number) => !landed.has(paragraphKey(sec, para));
    const target =
      at && free(at.sec, at.para) && holds(doc, at.sec, at.para, wanted)
        ? at
        : paragraphs.find((p) => free(p.sec, p.para) && wanted.startsWith(p.text) && holds(doc, p.sec, p.para, wanted));
    if (target && doc.replaceParaText(target.sec, target.para, edit.text.replace(/\r?\n/g, " "))) landed.set(paragraphKey(target.sec, target.para), key);
  }
  return landed;
}
