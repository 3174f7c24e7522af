import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { resolve as resolvePath } from "node:path";

// Resolves the custom properties of one theme combination from the token sheet, the way
// the cascade does for the root element, and checks text against the surfaces it sits on.

type Block = Record<string, string>;

function blocks(sheet: string): Map<string, Block> {
  const result = new Map<string, Block>();
  const text = sheet.replace(/\/\*[\s\S]*?\*\//g, "");
  for (const match of text.matchAll(/([^{}]+)\{([^}]*)\}/g)) {
    const block: Block = {};
    for (const declaration of (match[2] ?? "").split(";")) {
      const at = declaration.indexOf(":");
      if (at > 0) block[declaration.slice(0, at).trim()] = declaration.slice(at + 1).trim();
    }
    result.set((match[1] ?? "").trim(), block);
  }
  return result;
}

const SHEET = blocks(readFileSync(resolvePath(import.meta.dirname, "tokens.css"), "utf8"));

function themeTokens(dark: boolean, high: boolean): Block {
  const layers = [":root"];
  if (dark) layers.push(':root[data-theme="dark"]');
  if (high) layers.push(':root[data-contrast="high"]');
  if (dark && high) layers.push(':root[data-theme="dark"][data-contrast="high"]');
  return Object.assign({}, ...layers.map((selector) => SHEET.get(selector) ?? {})) as Block;
}

function resolve(tokens: Block, name: string): string {
  let value = tokens[name] ?? "";
  for (let depth = 0; value.startsWith("var(") && depth < 10; depth += 1) {
    value = tokens[value.slice(4, -1).trim()] ?? "";
  }
  return value;
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = Number.parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * (r ?? 0) + 0.7152 * (g ?? 0) + 0.0722 * (b ?? 0);
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return ((hi ?? 0) + 0.05) / ((lo ?? 0) + 0.05);
}

const THEMES = [
  ["light", false, false],
  ["dark", true, false],
  ["light high contrast", false, true],
  ["dark high contrast", true, true],
] as const;
const SURFACES = ["--bg", "--bg-sunken", "--surface", "--surface-2", "--surface-3"];

describe.each(THEMES)("%s theme", (_name, dark, high) => {
  const tokens = themeTokens(dark, high);

  it.each(["--text", "--text-2", "--text-3"])("%s reads at 4.5:1 or more on every surface", (text) => {
    const fg = resolve(tokens, text);
    expect(fg).toMatch(/^#[0-9a-f]{6}$/i);
    for (const surface of SURFACES) {
      expect(contrast(fg, resolve(tokens, surface)), `${text} on ${surface}`).toBeGreaterThanOrEqual(4.5);
    }
  });

  it("keeps solid accent buttons and drawing ink readable", () => {
    expect(contrast(resolve(tokens, "--text-on-accent"), resolve(tokens, "--accent-solid"))).toBeGreaterThanOrEqual(4.5);
    expect(contrast("#ffffff", resolve(tokens, "--ai-solid"))).toBeGreaterThanOrEqual(4.5);
    expect(contrast(resolve(tokens, "--paper-ink"), resolve(tokens, "--paper"))).toBeGreaterThanOrEqual(4.5);
    expect(contrast(resolve(tokens, "--paper-ink-2"), resolve(tokens, "--paper"))).toBeGreaterThanOrEqual(4.5);
  });
});

it("gives dark high contrast its own borders and secondary text", () => {
  const tokens = themeTokens(true, true);
  expect([resolve(tokens, "--border"), resolve(tokens, "--text-2")]).toEqual(["#5a616a", "#d6dadf"]);
  expect(resolve(themeTokens(false, true), "--border")).toBe("#71777f");
});
