// Reading and writing a paragraph's or a cell's text in place, keeping the first run's look.
import { all, children, closest, copyOf, insertAfter, localName, own, remove, sibling } from "./dom";
import type { OfficeFormat } from "./profile";
import { collapse } from "./text";

const XML_NS = "http://www.w3.org/XML/1998/namespace";

/** The paragraph's own text elements (not those of tables nested in it). */
export const ownTexts = (paragraph: Element): Element[] => own(paragraph, "t", "p");
export const rawText = (paragraph: Element): string => ownTexts(paragraph).map((t) => t.textContent ?? "").join("");
export const paragraphText = (paragraph: Element): string => collapse(rawText(paragraph));

export function setText(element: Element, text: string, format: OfficeFormat): void {
  element.textContent = text;
  if (format === "docx" && /^\s|\s$/.test(text)) element.setAttributeNS(XML_NS, "xml:space", "preserve");
}

/** HWPX keeps measured line layouts per paragraph; once the text changes they are wrong. */
function dropLineLayout(paragraph: Element, format: OfficeFormat): void {
  if (format === "hwpx") for (const layout of children(paragraph, "linesegarray")) remove(layout);
}

/** Writes lines into the paragraph: the first text element gets the first line, the rest are emptied. */
export function writeParagraph(paragraph: Element, lines: readonly string[], format: OfficeFormat): boolean {
  const texts = ownTexts(paragraph);
  const head = texts[0];
  if (!head) return false;
  for (const t of texts.slice(1)) t.textContent = "";
  dropLineLayout(paragraph, format);
  if (format === "hwpx" || lines.length <= 1) {
    setText(head, format === "hwpx" ? lines.join(" / ") : (lines[0] ?? ""), format);
    return true;
  }
  setText(head, lines[0]!, format);
  if (format === "docx") {
    let after: Element = head;
    for (const line of lines.slice(1)) {
      const br = sibling(head, "br");
      const t = sibling(head, "t");
      setText(t, line, format);
      insertAfter(br, after);
      insertAfter(t, br);
      after = t;
    }
    return true;
  }
  // PPTX: a break after the run, then a copy of the run per further line.
  const run = closest(head, "r") ?? head;
  let after: Element = run;
  for (const line of lines.slice(1)) {
    const br = sibling(run, "br");
    const copy = copyOf(run);
    const texts = all(copy, "t");
    texts.forEach((t, i) => setText(t, i === 0 ? line : "", format));
    insertAfter(br, after);
    insertAfter(copy, br);
    after = copy;
  }
  return true;
}

/** Writes a cell's text: its first text element gets it, the others are emptied. */
export function writeCell(cell: Element, text: string, format: OfficeFormat, runDonor: () => Element | null): void {
  const texts = all(cell, "t");
  if (texts.length === 0) {
    const paragraph = all(cell, "p")[0];
    const donor = runDonor();
    if (!paragraph || !donor) return;
    const run = copyOf(donor);
    for (const t of all(run, "t")) t.textContent = "";
    const end = children(paragraph).find((e) => localName(e) === "endParaRPr" || localName(e) === "linesegarray") ?? null;
    paragraph.insertBefore(run, end);
    texts.push(...all(run, "t"));
    if (texts.length === 0) return;
  }
  for (const p of all(cell, "p")) dropLineLayout(p, format);
  setText(texts[0]!, text, format);
  for (const t of texts.slice(1)) t.textContent = "";
}

export const cellText = (cell: Element): string => collapse(all(cell, "t").map((t) => t.textContent ?? "").join(""));
