// What each office format's packages look like to the fill engine: the parts it edits, the
// parts chapters are numbered in, how a line break is written, and its top-level blocks.
import { children, closest, descendants, localName } from "./dom";

export type OfficeFormat = "docx" | "hwpx" | "pptx";

export interface FillProfile {
  format: OfficeFormat;
  parts: RegExp;
  numbered: RegExp;
  mime: string;
}

export const PROFILES: Record<OfficeFormat, FillProfile> = {
  docx: {
    format: "docx",
    parts: /^word\/(document|header\d*|footer\d*)\.xml$/,
    numbered: /^word\/document\.xml$/,
    mime: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  },
  hwpx: { format: "hwpx", parts: /^Contents\/section\d+\.xml$/, numbered: /^Contents\/section\d+\.xml$/, mime: "application/hwp+zip" },
  pptx: {
    format: "pptx",
    parts: /^ppt\/slides\/slide\d+\.xml$/,
    numbered: /^ppt\/slides\/slide\d+\.xml$/,
    mime: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  },
};

/** Part names in order of their name without the trailing number, then by that number. */
export function orderParts(names: readonly string[]): string[] {
  const key = (name: string) => {
    const match = /^(.*?)(\d*)\.xml$/.exec(name);
    return { base: match?.[1] ?? name, n: match?.[2] ? Number(match[2]) : -1 };
  };
  return [...names].sort((a, b) => {
    const x = key(a);
    const y = key(b);
    return x.base < y.base ? -1 : x.base > y.base ? 1 : x.n - y.n;
  });
}

/**
 * The part's top-level blocks in order: body paragraphs and tables (DOCX), the section's
 * paragraphs, a table being the paragraph of its run (HWPX), text-box paragraphs and table
 * frames of the slide (PPTX).
 */
export function topBlocks(root: Element, format: OfficeFormat): Element[] {
  if (format === "hwpx") return children(root, "p");
  if (format === "docx") {
    const body = descendants(root, "body").next().value ?? root;
    return children(body).filter((e) => localName(e) === "p" || localName(e) === "tbl");
  }
  const tree = descendants(root, "spTree").next().value;
  if (!tree) return [];
  return children(tree).flatMap((shape) => {
    if (localName(shape) === "graphicFrame") return descendants(shape, "tbl").next().done ? [] : [shape];
    const body = descendants(shape, "txBody").next().value;
    return body && !closest(body, "tbl") ? children(body, "p") : [];
  });
}

/** The table a block stands for, or null for a paragraph. */
export const blockTable = (block: Element): Element | null => (localName(block) === "tbl" ? block : (descendants(block, "tbl").next().value ?? null));

/** The top-level block holding an element. */
export function blockOf(element: Element, blocks: readonly Element[]): Element | null {
  const set = new Set(blocks);
  for (let node: Node | null = element; node && node.nodeType === 1; node = node.parentNode) if (set.has(node as Element)) return node as Element;
  return null;
}
