// Callout text layout, shared by the painter and the callout commands.
import { CALLOUT_INSET, cssFont, LINE_HEIGHT, TEXT_SIZE } from "./fonts";

export interface TextMeasurer {
  font: string;
  measureText(text: string): { width: number };
}

function breakWord(ctx: TextMeasurer, word: string, width: number): string[] {
  const pieces: string[] = [];
  let piece = "";
  for (const char of word) {
    if (piece && ctx.measureText(piece + char).width > width) {
      pieces.push(piece);
      piece = char;
    } else piece += char;
  }
  if (piece) pieces.push(piece);
  return pieces;
}

/** Line breaks stay, words fill lines greedily, a word wider than the line is broken between characters. */
export function wrapCalloutText(ctx: TextMeasurer, text: string, width: number): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split(/\r?\n/)) {
    const words = paragraph.split(/\s+/).filter(Boolean);
    if (words.length === 0) {
      lines.push("");
      continue;
    }
    let line = "";
    for (const word of words) {
      const candidate = line ? `${line} ${word}` : word;
      if (ctx.measureText(candidate).width <= width) {
        line = candidate;
        continue;
      }
      if (line) lines.push(line);
      const pieces = ctx.measureText(word).width <= width ? [word] : breakWord(ctx, word, width);
      line = pieces.pop() ?? "";
      lines.push(...pieces);
    }
    lines.push(line);
  }
  return lines;
}

export function calloutTextWidth(boxWidth: number): number {
  return Math.max(8, boxWidth - 2 * CALLOUT_INSET.x);
}

let measurer: TextMeasurer | null | undefined;
const heightCache = new Map<string, number>();
const blockCache = new Map<string, TextBlock>();
const MAX_CACHED = 5000;

export interface TextBlock {
  lines: string[];
  /** The lines joined by line breaks. */
  wrapped: string;
  /** Width of the widest line. */
  widest: number;
}

/**
 * `wrapCalloutText` for painting: the lines of one text, font and width are measured once.
 * `font` is the context's font, passed in because reading it back from a canvas is slow.
 */
export function wrappedBlock(ctx: TextMeasurer, font: string, text: string, width: number): TextBlock {
  const key = `${font}|${Math.round(width)}|${text}`;
  let block = blockCache.get(key);
  if (!block) {
    if (blockCache.size >= MAX_CACHED) blockCache.clear();
    const lines = wrapCalloutText(ctx, text, Math.round(width));
    block = { lines, wrapped: lines.join("\n"), widest: Math.max(0, ...lines.map((line) => (line ? ctx.measureText(line).width : 0))) };
    blockCache.set(key, block);
  }
  return block;
}

function measuringContext(): TextMeasurer | null {
  if (measurer !== undefined) return measurer;
  const canvas = typeof document !== "undefined" ? document.createElement("canvas") : null;
  measurer = (canvas?.getContext("2d") as TextMeasurer | null | undefined) ?? null;
  return measurer;
}

/** Height of a callout box that shows the whole text. */
export function textBlockHeight(text: string, fontSize: number, fontFamily: string | null | undefined, boxWidth: number): number {
  const size = fontSize || TEXT_SIZE.default;
  const oneLine = 2 * CALLOUT_INSET.y + LINE_HEIGHT * size;
  const ctx = text ? measuringContext() : null;
  if (!ctx) return oneLine;
  const key = `${size}|${fontFamily ?? ""}|${boxWidth}|${text}`;
  const cached = heightCache.get(key);
  if (cached !== undefined) return cached;
  ctx.font = cssFont(size, fontFamily);
  const lines = wrapCalloutText(ctx, text, calloutTextWidth(boxWidth)).length;
  const height = 2 * CALLOUT_INSET.y + Math.max(1, lines) * LINE_HEIGHT * size;
  heightCache.set(key, height);
  return height;
}

/** Metrics change once a web font arrives. */
export function clearTextCaches(): void {
  heightCache.clear();
  blockCache.clear();
}
