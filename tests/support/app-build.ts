import { constants, cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import { build, type PluginOption } from "vite";
import { inject } from "vitest";

// The application is built once per test run, with stand-in settings, and each server gets a
// copy of that build with its own settings written over the stand-ins. The build puts the
// settings in as plain strings (the settings object of the scripts, the entry document's
// links and structured data, robots.txt, sitemap.xml), so the copy reads as a build made
// with the server's settings would.

const MARK = "nvplaceholder";
export const STAND_INS: Readonly<Record<string, string>> = {
  backendUrl: `http://backend.${MARK}.invalid`,
  publishableKey: `${MARK}-publishable-key`,
  webOrigin: `http://web.${MARK}.invalid`,
  homepageOrigin: `http://home.${MARK}.invalid`,
};
// Files the settings may be written over in; the same bytes in any other file would be
// corrupted by a change of length (offsets in a PDF, say), so they stop the copy instead.
const TEXT_FILES = new Set([".html", ".js", ".mjs", ".css", ".json", ".txt", ".xml", ".svg", ".webmanifest"]);
// Characters that read the same in a script string, an HTML attribute, JSON and XML; empty
// stands for a setting the build leaves out (no publishable key, say).
const PLAIN_VALUE = /^[\w.:/~-]*$/;

export const repo = resolve(import.meta.dirname, "../..");

declare module "vitest" {
  export interface ProvidedContext {
    /** The folder where the run's application build is made once and shared. */
    appBuildDir: string;
  }
}

/** Builds the application into `outDir` with `settings` as the build's settings, and any extra plugins. */
export async function buildApplication(outDir: string, settings: Record<string, string>, plugins: PluginOption[] = []): Promise<void> {
  const settingsDir = mkdtempSync(join(tmpdir(), "nv-client-settings-"));
  const settingsFile = join(settingsDir, "client-settings.json");
  writeFileSync(settingsFile, JSON.stringify(settings));
  const previous = process.env.NORVANE_CLIENT_SETTINGS;
  process.env.NORVANE_CLIENT_SETTINGS = settingsFile;
  try {
    await build({ configFile: resolve(repo, "vite.config.ts"), logLevel: "error", plugins, build: { outDir, emptyOutDir: true } });
  } finally {
    if (previous === undefined) delete process.env.NORVANE_CLIENT_SETTINGS;
    else process.env.NORVANE_CLIENT_SETTINGS = previous;
    rmSync(settingsDir, { recursive: true, force: true });
  }
}

let privateRunDir: string | undefined;

/** A folder of this process alone, for a run without the e2e project's setup. */
function ownRunDir(): string {
  if (privateRunDir) return privateRunDir;
  const dir = mkdtempSync(join(tmpdir(), "nv-app-build-"));
  process.once("exit", () => rmSync(dir, { recursive: true, force: true }));
  return (privateRunDir = dir);
}

/** The run's build with stand-in settings, made by the first caller of the run. */
async function sharedBuild(): Promise<string> {
  // Outside Vitest (the site-figures script) there is no run to share a build with.
  const runDir = (process.env.VITEST ? inject("appBuildDir") : undefined) ?? ownRunDir();
  const app = join(runDir, "app");
  if (existsSync(join(app, "index.html"))) return app;
  const staging = mkdtempSync(join(runDir, "staging-"));
  await buildApplication(staging, STAND_INS);
  try {
    renameSync(staging, app);
  } catch {
    // A file running beside this one finished its build first; theirs is as good.
    rmSync(staging, { recursive: true, force: true });
  }
  return app;
}

export function filesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name));
}

/** Copies `from` to `to` with `settings` written over the stand-ins; fails on any stand-in it cannot replace. */
export function copyWithSettings(from: string, to: string, settings: Record<string, string>): void {
  const unknown = Object.keys(settings).filter((key) => !(key in STAND_INS));
  if (unknown.length > 0) throw new Error(`the shared build has no stand-in for the settings ${unknown.join(", ")}`);
  const replacements = Object.entries(STAND_INS).map(([key, standIn]) => {
    const value = settings[key];
    if (value === undefined || !PLAIN_VALUE.test(value)) throw new Error(`the setting ${key} (${value}) cannot be written over a built stand-in`);
    return [standIn, value] as const;
  });
  rmSync(to, { recursive: true, force: true });
  cpSync(from, to, { recursive: true, mode: constants.COPYFILE_FICLONE });
  for (const file of filesUnder(to)) {
    const bytes = readFileSync(file);
    if (!bytes.includes(MARK)) continue;
    if (!TEXT_FILES.has(extname(file))) throw new Error(`${file} holds a settings stand-in in a file that cannot be rewritten`);
    let text = bytes.toString("utf8");
    for (const [standIn, value] of replacements) text = text.replaceAll(standIn, value);
    const left = text.indexOf(MARK);
    if (left >= 0) throw new Error(`${file} holds a settings stand-in in a form the copy does not know: …${text.slice(Math.max(0, left - 40), left + 40)}…`);
    writeFileSync(file, text);
  }
}

/** Writes the application, built with `settings`, into `dist`. */
export async function placeApplication(dist: string, settings: Record<string, string>): Promise<void> {
  copyWithSettings(await sharedBuild(), dist, settings);
}
