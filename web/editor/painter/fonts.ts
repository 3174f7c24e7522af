// Fonts a markup's text may use, and the metrics of callout text.
import type { FontFamily } from "../../markups/markup";

export interface MarkupFont {
  id: FontFamily;
  label: string;
  css: string;
}

export const MARKUP_FONTS: readonly MarkupFont[] = [
  { id: "", label: "기본 고딕", css: "system-ui, -apple-system, sans-serif" },
  { id: "nanum", label: "나눔고딕", css: '"NanumGothic", "Nanum Gothic", sans-serif' },
  { id: "mono", label: "고정폭", css: '"SFMono-Regular", "JetBrains Mono", ui-monospace, Menlo, monospace' },
];

export const TEXT_SIZE = { default: 14, min: 8, max: 72 } as const;
export const CALLOUT_INSET = { x: 6, y: 5 } as const;
export const LINE_HEIGHT = 1.25;

/** An unknown or missing font id uses the first font. */
export function cssFamilyOf(id: string | null | undefined): string {
  return (MARKUP_FONTS.find((font) => font.id === id) ?? MARKUP_FONTS[0]!).css;
}

export function cssFont(size: number, family: string | null | undefined, weight = ""): string {
  return `${weight ? weight + " " : ""}${size}px ${cssFamilyOf(family)}`;
}

/** Web fonts markup text may use, as the page's style sheet declares them: a tile worker loads them itself. */
export const MARKUP_WEB_FONTS: readonly { family: string; url: string }[] = [{ family: "NanumGothic", url: "/fonts/NanumGothic-Regular.ttf" }];
