import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { dictionaryFor } from "../../text/dictionary";
import { initialInspectionBody, inspectionTypeChoices } from "./InspectionDialog";
import { inspectionSummary } from "./InspectionTab";
import { authorName, isStaleDate, printedAuthorName, newFormDate, readOnlyReason, sortDraftForms, type DraftFormItem } from "./rules";
import { workforceTotal } from "./types";

const originalTz = process.env.TZ;
beforeEach(() => {
  process.env.TZ = "Asia/Seoul";
});
afterEach(() => {
  process.env.TZ = originalTz;
});

describe("dates of new forms and late drafts in Korea", () => {
  it.each([
    ["00:30 KST", "2026-03-04T15:30:00Z", "2026-03-05"],
    ["08:00 KST", "2026-03-04T23:00:00Z", "2026-03-05"],
    ["23:59 KST", "2026-03-05T14:59:00Z", "2026-03-05"],
  ])("at %s today is the local date", (_name, time, today) => {
    const now = new Date(time);
    expect(newFormDate(now)).toBe(today);
    expect(isStaleDate("2026-03-04", now)).toBe(true);
    expect(isStaleDate(today, now)).toBe(false);
  });
});

describe("sortDraftForms", () => {
  const item = (id: string, date: string, kind: DraftFormItem["kind"], stale: boolean): DraftFormItem =>
    ({ projectId: "p", projectName: "현장", kind, id, date, label: "", stale });
  it("puts late drafts first, then by date, daily logs before inspections, then by id", () => {
    const sorted = sortDraftForms([
      item("d", "2026-03-05", "inspection", false),
      item("c", "2026-03-05", "dailylog", false),
      item("b", "2026-03-04", "inspection", true),
      item("a", "2026-03-01", "dailylog", false),
      item("e", "2026-03-03", "inspection", true),
      item("f", "2026-03-05", "dailylog", false),
    ]);
    expect(sorted.map((i) => i.id)).toEqual(["e", "b", "a", "c", "f", "d"]);
  });
});

describe("readOnlyReason and authorName", () => {
  it.each<[string, Parameters<typeof readOnlyReason>[0], boolean, ReturnType<typeof readOnlyReason>]>([
    ["a new form of a writer", null, true, null],
    ["the writer's own draft", { status: "draft", author: "me" }, true, null],
    ["the writer's own submitted form", { status: "submitted", author: "me" }, true, "submitted"],
    ["another writer's draft", { status: "draft", author: "other" }, true, "other"],
    ["another's submitted form", { status: "submitted", author: "other" }, false, "submitted"],
    ["a viewer's look at an old own draft", { status: "draft", author: "me" }, false, "noWrite"],
  ])("%s", (_name, form, canWrite, expected) => expect(readOnlyReason(form, canWrite, "me")).toBe(expected));

  it("names me, a member, else the id's first 8 characters", () => {
    const members = [{ id: "u-2", name: "박기사" }];
    expect([authorName("me", "me", members, "나"), authorName("u-2", "me", members, "나"), authorName("1234567890ab", "me", members, "나")]).toEqual([
      "나",
      "박기사",
      "12345678",
    ]);
  });

  it("prints the author's own name, never the list's 나", () => {
    const members = [{ id: "me", name: "김현장" }];
    expect([printedAuthorName("me", members), printedAuthorName("1234567890ab", members), printedAuthorName(null, members)]).toEqual(["김현장", "12345678", ""]);
  });
});

describe("form bodies", () => {
  const text = dictionaryFor("ko").inspection;

  it("totals the workforce, non-numbers as 0", () => {
    expect(workforceTotal({ workforce: [{ trade: "철근", count: 4 }, { trade: "형틀", count: "3" as never }, { trade: "", count: 2.5 }] })).toBe(6.5);
    expect(workforceTotal(undefined)).toBe(0);
  });

  it("gives a survey body the nine default items and keeps its entries and set key", () => {
    const body = initialInspectionBody({ setKey: "crack_survey", entries: [{ no: 1, photos: ["a", "b"] }] }, text);
    expect(body.items).toHaveLength(9);
    expect(body.items![0]).toEqual({ category: "추락재해", item: "안전난간·작업발판·개구부 덮개 설치 상태", result: "unchecked", note: "" });
    expect(body).toMatchObject({ setKey: "crack_survey", entries: [{ no: 1 }], defects: [], overall: "" });
    expect(inspectionSummary(body, text)).toBe("적합 0 · 미확인 9 · 사진 2장");
  });

  it("lists the types with an empty or unknown current type first", () => {
    const types = text.typeOpts;
    expect(inspectionTypeChoices("", types)).toEqual(["", ...types]);
    expect(inspectionTypeChoices("외관조사", types)[0]).toBe("외관조사");
    expect(inspectionTypeChoices("주간점검", types)).toEqual([...types]);
  });
});
