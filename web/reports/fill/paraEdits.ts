// A person's own edits of form paragraphs, found again by the text they replaced.
import { parseXml } from "../../documents/extract/xml";
import { all, attached } from "./dom";
import type { FillProfile } from "./profile";
import { collapse } from "./text";
import { paragraphText, writeParagraph } from "./write";

export interface ParagraphEdit {
  orig: string;
  text: string;
}

export function applyEditsToDocument(doc: Document, profile: FillProfile, edits: readonly ParagraphEdit[]): number {
  let applied = 0;
  for (const edit of edits) {
    const wanted = collapse(edit.orig);
    if (!wanted) continue;
    const paragraph = all(doc.documentElement, "p").find((p) => attached(p) && paragraphText(p) === wanted);
    if (paragraph && writeParagraph(paragraph, [edit.text.replace(/\r?\n/g, " ")], profile.format)) applied++;
  }
  return applied;
}

export function applyParagraphEdits(xml: string, profile: FillProfile, edits: readonly ParagraphEdit[]): { xml: string; applied: number } {
  let doc: Document;
  try {
    doc = parseXml(xml, "part");
  } catch {
    return { xml, applied: 0 };
  }
  const applied = applyEditsToDocument(doc, profile, edits);
  return { xml: applied ? new XMLSerializer().serializeToString(doc) : xml, applied };
}
