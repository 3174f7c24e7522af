// The lower layers of the web application import nothing above their own: a feature reaches
// a lower layer through a registry, and only web/app (the composition root) wires features in.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";

const WEB = import.meta.dirname;
/** Bottom up; every other folder of web/ sits above all of these. */
const LOWER_LAYERS = ["text", "core", "documents", "markups"] as const;
const ABOVE = LOWER_LAYERS.length;

const SPECIFIER = /(?:\bfrom\s+|\bimport\s*\(\s*|\bimport\s+|\bvi\.(?:do)?[mM]ock\(\s*)["'](\.{1,2}\/[^"']+)["']/g;
const SUFFIXES = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: "utf8" })
    .filter((name) => /\.(ts|tsx)$/.test(name))
    .map((name) => join(folder, name));
}

function resolved(from: string, specifier: string): string | null {
  const base = resolve(dirname(from), specifier);
  for (const suffix of SUFFIXES) {
    const path = base + suffix;
    if (existsSync(path) && statSync(path).isFile()) return path;
  }
  return null;
}

function importsOf(file: string): string[] {
  const text = readFileSync(file, "utf8");
  return [...text.matchAll(SPECIFIER)].flatMap((m) => resolved(file, m[1]!) ?? []);
}

/** The layer's rank of a file of web/; null outside web/. */
function rank(file: string): number | null {
  const path = relative(WEB, file);
  if (path.startsWith("..")) return null;
  const top = path.split(sep)[0]!;
  const index = (LOWER_LAYERS as readonly string[]).indexOf(top);
  return index < 0 ? ABOVE : index;
}

function upwardImports(): string[] {
  const found: string[] = [];
  for (const layer of LOWER_LAYERS) {
    const own = LOWER_LAYERS.indexOf(layer);
    for (const file of sourceFiles(join(WEB, layer))) {
      for (const target of importsOf(file)) {
        const theirs = rank(target);
        if (theirs === null || theirs <= own) continue;
        found.push(`${relative(WEB, file)} -> ${relative(WEB, target)}`);
      }
    }
  }
  return found;
}

describe("layers", () => {
  it("no module of a lower layer imports a folder above it", () => {
    expect(upwardImports()).toEqual([]);
  });
});
