import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { EN_DICTIONARY, KO_DICTIONARY, dictionaryFor, registerNamespaces } from "./dictionary";
import { FLAT_DICTIONARY, flatFamilies } from "./flat";
import { englishCount, formatCount } from "./language";
import { defineNamespace } from "./nested/define";
import { fillPlaceholders, translatorFor } from "./translator";

const WEB = resolve(import.meta.dirname, "..");

// Unit words that English does not use are the only texts allowed to be empty there.
const EMPTY_IN_ENGLISH = new Set([
  "d_members_c",
  "fsv_unit_sheet",
  "fsv_unit_case",
  "cat_nara_products_unit",
]);

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1] ?? "").sort();
}


describe("nested dictionary", () => {
  it("reads any language other than English as Korean", () => {
    expect(dictionaryFor("en")).toBe(EN_DICTIONARY);
    expect(dictionaryFor("fr")).toBe(KO_DICTIONARY);
    expect(dictionaryFor(undefined)).toBe(KO_DICTIONARY);
  });

  it("holds a registered namespace in both languages and refuses a second tree under its name", () => {
    const probe = defineNamespace({ hello: "안녕" }, { hello: "Hello" });
    registerNamespaces({ probe });
    registerNamespaces({ probe });
    const trees = [KO_DICTIONARY, EN_DICTIONARY].map((d) => (d as unknown as Record<string, { hello: string }>).probe?.hello);
    expect(trees).toEqual(["안녕", "Hello"]);
    expect(() => registerNamespaces({ probe: defineNamespace({ hello: "다른" }, { hello: "Other" }) })).toThrow(/probe/);
  });
});

describe("flat dictionary", () => {
  it("holds each key in one family only, under that family's prefix", () => {
    const owner = new Map<string, string>();
    const problems: string[] = [];
    for (const [family, table] of flatFamilies()) {
      for (const key of Object.keys(table.ko)) {
        if (key !== family && !key.startsWith(`${family}_`)) problems.push(`${key}: not under ${family}_`);
        const previous = owner.get(key);
        if (previous) problems.push(`${key}: in ${previous} and ${family}`);
        owner.set(key, family);
      }
    }
    expect(problems).toEqual([]);
  });

  it("has the same keys and placeholders in both languages", () => {
    const problems: string[] = [];
    for (const [family, table] of flatFamilies()) {
      const keys = new Set([...Object.keys(table.ko), ...Object.keys(table.en)]);
      for (const key of keys) {
        const ko = table.ko[key];
        const en = table.en[key];
        if (ko === undefined || en === undefined) problems.push(`${family}/${key}: missing in one language`);
        else if (ko === "") problems.push(`${key}: empty Korean text`);
        else if (en === "" && !EMPTY_IN_ENGLISH.has(key)) problems.push(`${key}: empty English text`);
        else if (en !== "" && placeholders(ko).join() !== placeholders(en).join())
          problems.push(`${key}: placeholders differ`);
      }
    }
    expect(problems).toEqual([]);
  });
});

describe("translatorFor", () => {
  it.each([
    ["en", "apiErr_unknown", "Could not process the request. Please try again shortly."],
    ["ko", "apiErr_unknown", "요청을 처리하지 못했습니다. 잠시 후 다시 시도해 주세요."],
    ["fr", "brand_name", "노르베인"],
    ["en", "no_such_key", "no_such_key"],
    ["en", "toString", "toString"],
    ["ko", "__proto__", "__proto__"],
  ])("%s %s", (lang, key, expected) => {
    expect(translatorFor(lang)(key)).toBe(expected);
  });

  it.each([
    ["en", "only_ko", "한국어만"],
    ["en", "unit", ""],
    ["ko", "unit", "건"],
    ["en", "both", "English"],
    ["ko", "missing", "missing"],
  ])("falls back to Korean and keeps an empty text empty: %s %s", (lang, key, expected) => {
    const tables = { ko: { only_ko: "한국어만", unit: "건", both: "한국어" }, en: { unit: "", both: "English" } };
    expect(translatorFor(lang, tables)(key)).toBe(expected);
  });

  it("gives English counts no unit word", () => {
    expect([translatorFor("en")("fsv_unit_case"), translatorFor("ko")("fsv_unit_case")]).toEqual(["", "건"]);
  });

  it("knows in both languages every literal key the code passes to the translator", () => {
    const sources = readdirSync(WEB, { recursive: true, encoding: "utf8" }).filter(
      (file) => /\.tsx?$/.test(file) && !/\.test\.tsx?$/.test(file),
    );
    const missing = new Set<string>();
    let calls = 0;
    for (const file of sources) {
      for (const [, key] of readFileSync(join(WEB, file), "utf8").matchAll(/(?<![\w.])t\(\s*["']([A-Za-z][\w.]*)["']/g)) {
        calls++;
        for (const table of [FLAT_DICTIONARY.ko, FLAT_DICTIONARY.en]) if (!Object.hasOwn(table, key!)) missing.add(`${file}: ${key}`);
      }
    }
    expect(calls).toBeGreaterThan(0); // the pattern still finds the calls
    expect([...missing]).toEqual([]);
  });
});

describe("language rules", () => {
  it("fills every placeholder occurrence and keeps '$' in values literal", () => {
    expect(fillPlaceholders("{n} of {n}, {name}", { n: 3, name: "$&$1" })).toBe("3 of 3, $&$1");
    expect(fillPlaceholders("{missing} stays", {})).toBe("{missing} stays");
  });

  it("uses the singular only for exactly one and groups thousands", () => {
    expect([0, 1, 2].map((n) => englishCount(n, "match", "matches"))).toEqual(["0 matches", "1 match", "2 matches"]);
    expect(formatCount(1234567, "ko")).toBe("1,234,567");
    expect(englishCount(1000, "RFI")).toBe("1,000 RFIs");
  });
});
