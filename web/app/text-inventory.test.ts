// The dictionaries hold exactly the keys of inventory.json plus additions.json: every
// namespace, flat family and standalone table, with their kinds, sample calls and quoted texts.
import { describe, expect, it } from "vitest";
import { AGENT_ACTIVITY_STRINGS } from "../assistant/agents/agent-activity-text";
import { INBOX_STRINGS } from "../communication/inbox/inbox-text";
import { TIME_AGO_STRINGS } from "../communication/time-ago-text";
import { EN_DICTIONARY, KO_DICTIONARY } from "../text/dictionary";
import * as catalog from "../text/flat/catalog";
import * as core from "../text/flat/core";
import * as templates from "../text/flat/templates";
import additionsFile from "../text/additions.json";
import inventory from "../text/inventory.json";
import quotedKorean from "../text/quoted-korean.json";
import "./namespaces";

// The standalone text tables, each {ko, en} and read as TABLE[lang].
const tables = { TIME_AGO_STRINGS, INBOX_STRINGS, AGENT_ACTIVITY_STRINGS };

type Kind =
  | { kind: "text" }
  | { kind: "function"; arity: number }
  | { kind: "list"; length: number }
  | { kind: "records"; length: number; fields: string[] };
type Entry = Kind & { path: string[] };

interface Additions {
  readonly nested: ReadonlyArray<{ readonly path: string[]; readonly reason: string }>;
  readonly flat: ReadonlyArray<{ readonly key: string; readonly reason: string }>;
  readonly tables: ReadonlyArray<{ readonly table: string; readonly path: string[]; readonly reason: string }>;
}
const additions: Additions = additionsFile;

const id = (path: readonly string[]): string => JSON.stringify(path);
const shown = (path: readonly string[]): string => path.join(".");

function kindOf(value: unknown): Kind | undefined {
  if (typeof value === "string") return { kind: "text" };
  if (typeof value === "function") return { kind: "function", arity: value.length };
  if (Array.isArray(value)) {
    if (value.every((item) => typeof item === "string")) return { kind: "list", length: value.length };
    const first = (value[0] ?? {}) as object;
    return { kind: "records", length: value.length, fields: Object.keys(first) };
  }
  return undefined;
}

/** Every leaf of a tree by its path; lists and lists of records are leaves of their own. */
function leaves(tree: unknown, path: string[] = [], out = new Map<string, Entry>()): Map<string, Entry> {
  const kind = kindOf(tree);
  if (kind) out.set(id(path), { ...kind, path });
  else if (tree && typeof tree === "object")
    for (const [key, value] of Object.entries(tree)) leaves(value, [...path, key], out);
  return out;
}

const describeKind = (k: Kind): string =>
  k.kind === "function"
    ? `function/${k.arity}`
    : k.kind === "text"
      ? "text"
      : `${k.kind}[${k.length}]${k.kind === "records" ? `{${k.fields.join()}}` : ""}`;
const sameKind = (a: Kind, b: Kind): boolean => describeKind(a) === describeKind(b);

function covered(path: readonly string[], prefixes: ReadonlyArray<readonly string[]>): boolean {
  return prefixes.some((prefix) => prefix.every((segment, i) => path[i] === segment));
}

/** Holds the present leaves of one tree against the expected entries. */
function holdTree(
  label: string,
  present: Map<string, Entry>,
  expected: readonly Entry[],
  extra: ReadonlyArray<readonly string[]>,
  problems: string[],
): void {
  const known = new Map(expected.map((e) => [id(e.path), e as Entry]));
  const tops = new Set(expected.map((e) => e.path[0]));
  for (const [key, leaf] of present) {
    const want = known.get(key);
    if (want) {
      if (!sameKind(want, leaf)) problems.push(`${label} ${shown(leaf.path)}: ${describeKind(leaf)}, expected ${describeKind(want)}`);
    } else if (!covered(leaf.path, extra)) {
      problems.push(`${label} ${shown(leaf.path)}: neither in the inventory nor an addition`);
    }
  }
  for (const want of expected) if (!present.has(id(want.path))) problems.push(`${label} ${shown(want.path)}: missing`);
}

const nestedInventory = inventory.nested as Entry[];
const nestedAdditions = additions.nested.map((a) => a.path);
const LANGS = { ko: KO_DICTIONARY, en: EN_DICTIONARY } as const;

type FlatFamily = { ko: Record<string, string>; en: Record<string, string> };
const PARTS = { core, catalog, templates } as unknown as Record<string, Record<string, FlatFamily>>;
const flatInventory = inventory.flat as Record<string, Record<string, string[]>>;

describe("nested dictionary against the inventory", () => {
  it.each(Object.entries(LANGS))("%s holds the inventory's leaves, kinds and additions", (lang, tree) => {
    const problems: string[] = [];
    holdTree(lang, leaves(tree), nestedInventory, nestedAdditions, problems);
    expect(problems).toEqual([]);
  });

  it("lists only additions that exist and are not inventory keys", () => {
    const present = leaves(KO_DICTIONARY);
    const stale = additions.nested
      .filter(
        (a) =>
          ![...present.values()].some((leaf) => covered(leaf.path, [a.path])) ||
          nestedInventory.some((e) => covered(e.path, [a.path])) ||
          !a.reason,
      )
      .map((a) => shown(a.path));
    expect(stale).toEqual([]);
  });

  it("fills every function leaf's text from sample arguments", () => {
    const bad = /undefined|NaN|\[object|\{\w*\}/;
    const problems: string[] = [];
    for (const [lang, tree] of Object.entries(LANGS)) {
      for (const leaf of leaves(tree).values()) {
        if (leaf.kind !== "function") continue;
        const fn = leafAt(tree, leaf.path) as (...args: unknown[]) => unknown;
        for (const sample of [0, 1, 2, 1234]) {
          const text = fn(...Array.from({ length: leaf.arity }, () => sample));
          if (typeof text !== "string" || text === "" || bad.test(text))
            problems.push(`${lang} ${shown(leaf.path)}(${sample}): ${String(text)}`);
        }
      }
    }
    expect(problems).toEqual([]);
  });

  it("gives the English singular for a count of 1 only", () => {
    const problems: string[] = [];
    for (const leaf of leaves(EN_DICTIONARY).values()) {
      if (leaf.kind !== "function" || leaf.arity === 0) continue;
      const call = (tree: unknown, n: number) =>
        (leafAt(tree, leaf.path) as (...args: number[]) => string)(...Array.from({ length: leaf.arity }, () => n));
      const one = call(EN_DICTIONARY, 1);
      for (const n of [0, 2]) {
        const many = call(EN_DICTIONARY, n);
        // "1 places" beside "2 places": the plural reached the count of one.
        for (const [, word] of one.matchAll(/\b1 ([A-Za-z]{2,}s)\b/g))
          if (many.includes(`${n} ${word}`)) problems.push(`${shown(leaf.path)}(1): ${one}`);
        // "2 markup(s)" leaves the choice to the reader.
        if (/\w\(s\)/.test(many)) problems.push(`${shown(leaf.path)}(${n}): ${many}`);
      }
    }
    expect([...new Set(problems)]).toEqual([]);
  });
});

function leafAt(tree: unknown, path: readonly string[]): unknown {
  return path.reduce<unknown>((node, key) => (node as Record<string, unknown> | undefined)?.[key], tree);
}

describe("flat dictionary against the inventory", () => {
  it("holds each family in its part, with exactly its keys", () => {
    const problems: string[] = [];
    const extraKeys = new Set(additions.flat.map((a) => a.key));
    const partOf = new Map(
      Object.entries(flatInventory).flatMap(([part, families]) => Object.keys(families).map((f) => [f, part] as const)),
    );
    for (const [part, families] of Object.entries(PARTS)) {
      for (const [family, table] of Object.entries(families)) {
        const home = partOf.get(family);
        if (home && home !== part) problems.push(`${family}: in ${part}, belongs in ${home}`);
        // A family the inventory does not know is an addition as a whole.
        if (!home) {
          if (!extraKeys.has(family)) problems.push(`${family}: neither an inventory family nor an addition`);
          continue;
        }
        const expected = new Set(flatInventory[home]![family]);
        for (const lang of ["ko", "en"] as const) {
          for (const key of Object.keys(table[lang]))
            if (!expected.has(key) && !extraKeys.has(key)) problems.push(`${lang} ${key}: neither in the inventory nor an addition`);
          for (const key of expected) if (!Object.hasOwn(table[lang], key)) problems.push(`${lang} ${key}: missing`);
        }
      }
    }
    for (const [part, families] of Object.entries(flatInventory))
      for (const family of Object.keys(families))
        if (!(family in (PARTS[part] ?? {}))) problems.push(`${family}: absent from ${part}`);
    expect(problems).toEqual([]);
  });

  it("lists only additions that exist and are not inventory keys", () => {
    const inventoryKeys = new Set(Object.values(flatInventory).flatMap((families) => Object.values(families).flat()));
    const families = Object.values(PARTS).flatMap((part) => Object.entries(part));
    const stale = additions.flat
      .filter(
        (a) =>
          !a.reason ||
          inventoryKeys.has(a.key) ||
          !families.some(([family, table]) => family === a.key || Object.hasOwn(table.ko, a.key)),
      )
      .map((a) => a.key);
    expect(stale).toEqual([]);
  });
});

describe("standalone tables against the inventory", () => {
  it("hold their texts in both languages", () => {
    const problems: string[] = [];
    const present = tables as unknown as Record<string, { ko: unknown; en: unknown }>;
    for (const [name, entries] of Object.entries(inventory.tables as Record<string, Entry[]>)) {
      const table = present[name];
      if (!table) {
        problems.push(`${name}: missing`);
        continue;
      }
      const extra = additions.tables.filter((a) => a.table === name).map((a) => a.path);
      for (const lang of ["ko", "en"] as const)
        holdTree(`${name} ${lang}`, leaves(table[lang]), entries, extra, problems);
    }
    expect(problems).toEqual([]);
  });

  it("lists only additions that exist and are not inventory keys", () => {
    const present = tables as unknown as Record<string, { ko: unknown }>;
    const inventoried = inventory.tables as Record<string, Entry[]>;
    const stale = additions.tables
      .filter(
        (a) =>
          !a.reason ||
          ![...leaves(present[a.table]?.ko).values()].some((leaf) => covered(leaf.path, [a.path])) ||
          (inventoried[a.table] ?? []).some((e) => covered(e.path, [a.path])),
      )
      .map((a) => `${a.table} ${shown(a.path)}`);
    expect(stale).toEqual([]);
  });
});

describe("texts the screens quote", () => {
  it("are the Korean texts under their keys", () => {
    const nestedPaths = new Map(nestedInventory.map((e) => [shown(e.path), e.path]));
    const flatKo = Object.assign({}, ...Object.values(PARTS).flatMap((part) => Object.values(part).map((f) => f.ko)));
    const differing: string[] = [];
    for (const [key, text] of Object.entries(quotedKorean as Record<string, string>)) {
      // Additions are quoted by their dotted path; their segments hold no ".".
      const path = nestedPaths.get(key) ?? (covered(key.split("."), nestedAdditions) ? key.split(".") : undefined);
      const actual = path ? leafAt(KO_DICTIONARY, path) : flatKo[key];
      if (actual !== undefined && actual !== text) differing.push(`${key}: ${String(actual)} ≠ ${text}`);
    }
    expect(differing).toEqual([]);
  });
});
