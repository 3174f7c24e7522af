// The README's settings table names every setting the server reads, and nothing else.
import { readFile, readdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const root = resolve(import.meta.dirname, "../..");

async function sources(folder: string): Promise<string[]> {
  const entries = await readdir(folder, { withFileTypes: true, recursive: true });
  return entries
    .filter((e) => e.isFile() && /\.(cpp|hpp)$/.test(e.name) && !e.name.endsWith("_test.cpp"))
    .map((e) => join(e.parentPath, e.name));
}

async function settingsRead(): Promise<string[]> {
  const names = new Set<string>();
  for (const file of await sources(join(root, "server"))) {
    const text = await readFile(file, "utf8");
    for (const [, name] of text.matchAll(/"(NORVANE_[A-Z0-9_]+)"/g)) names.add(name!);
    // The sign-in providers' settings are spelt from the provider's name.
    const providers = [...text.matchAll(/provider\(\s*"\w+",\s*"([A-Z]+)"/g)].map((m) => m[1]!);
    for (const [, suffix] of text.matchAll(/"NORVANE_" \+ upper \+ "(_[A-Z_]+)"/g))
      for (const provider of providers) names.add(`NORVANE_${provider}${suffix}`);
  }
  return [...names].sort();
}

async function settingsDocumented(): Promise<string[]> {
  const readme = await readFile(join(root, "README.md"), "utf8");
  const section = readme.slice(readme.indexOf("## Settings"));
  const rows = section.slice(0, section.indexOf("\n## ")).split("\n").filter((line) => line.startsWith("| `NORVANE_"));
  return rows.flatMap((row) => [...row.split("|")[1]!.matchAll(/`(NORVANE_[A-Z0-9_]+)`/g)].map((m) => m[1]!)).sort();
}

describe("the README's settings table", () => {
  it("documents exactly the settings the server reads", async () => {
    expect(await settingsDocumented()).toEqual(await settingsRead());
  });
});
