// The canvas's colours, read from the root element's design tokens.
export interface PaintTheme {
  canvasBg: string;
  paper: string;
  paperInk: string;
  paperInk2: string;
  border: string;
  accent: string;
  surface: string;
  paperShadow: string;
}

const TOKENS: readonly [keyof PaintTheme, string, string][] = [
  ["canvasBg", "--canvas-bg", "#eceef0"],
  ["paper", "--paper", "#ffffff"],
  ["paperInk", "--paper-ink", "#1c1f22"],
  ["paperInk2", "--paper-ink-2", "#6c727a"],
  ["border", "--border", "#dcdee2"],
  ["accent", "--a-500", "#0e9f6e"],
  ["surface", "--surface", "#ffffff"],
];

export const DEFAULT_THEME: PaintTheme = {
  ...(Object.fromEntries(TOKENS.map(([key, , fallback]) => [key, fallback])) as Omit<PaintTheme, "paperShadow">),
  paperShadow: "rgba(0,0,0,0.18)",
};

export function readPaintTheme(root: HTMLElement = document.documentElement): PaintTheme {
  const style = getComputedStyle(root);
  const theme = { ...DEFAULT_THEME };
  for (const [key, token, fallback] of TOKENS) theme[key] = style.getPropertyValue(token).trim() || fallback;
  theme.paperShadow = root.dataset.theme === "dark" ? "rgba(0,0,0,0.6)" : "rgba(0,0,0,0.18)";
  return theme;
}
