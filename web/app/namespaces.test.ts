// The nested dictionary as the composition root registers it: every namespace, both languages.
import { describe, expect, it } from "vitest";
import { EN_DICTIONARY, KO_DICTIONARY } from "../text/dictionary";
import "./namespaces";

// Unit words that English does not use are the only texts allowed to be empty there.
const EMPTY_IN_ENGLISH = new Set(["markupsList.countUnit", "markupsList.summary.unitCount", "legend.unitCount"]);

function compareTrees(ko: unknown, en: unknown, path: string, problems: string[]): void {
  if (typeof ko === "string") {
    if (typeof en !== "string") problems.push(`${path}: English is not a text`);
    else if (ko === "") problems.push(`${path}: empty Korean text`);
    else if (en === "" && !EMPTY_IN_ENGLISH.has(path)) problems.push(`${path}: empty English text`);
  } else if (typeof ko === "function") {
    if (typeof en !== "function" || en.length !== ko.length) problems.push(`${path}: parameters differ`);
  } else if (Array.isArray(ko)) {
    if (!Array.isArray(en) || en.length !== ko.length) problems.push(`${path}: list lengths differ`);
    else ko.forEach((item, i) => compareTrees(item, en[i], `${path}[${i}]`, problems));
  } else if (ko && typeof ko === "object") {
    const enRecord = (en ?? {}) as Record<string, unknown>;
    const keys = new Set([...Object.keys(ko), ...Object.keys(enRecord)]);
    for (const key of keys) {
      compareTrees((ko as Record<string, unknown>)[key], enRecord[key], path ? `${path}.${key}` : key, problems);
    }
  } else {
    problems.push(`${path}: missing in Korean`);
  }
}

describe("nested dictionary", () => {
  it("has the same tree in both languages, with texts in every leaf", () => {
    const problems: string[] = [];
    compareTrees(KO_DICTIONARY, EN_DICTIONARY, "", problems);
    expect(problems).toEqual([]);
  });

  it("names the product in both languages", () => {
    expect([KO_DICTIONARY.app.name, EN_DICTIONARY.app.name]).toEqual(["노르베인", "Norvane"]);
  });
});
