import { describe, expect, it } from "vitest";
import { SQM_PER_PYEONG } from "../measurement";
import { captureTakeoffBaseline, diffTakeoff, toTakeoffDiffItem } from "./diff";
import { testRow } from "./testRow";

const area = (fields: Parameters<typeof testRow>[0]) =>
  testRow({ subject: "벽체", label: "A", measureKind: "area", unit: "㎡", measureValue: 10, amount: 1000, ...fields });

describe("diffTakeoff", () => {
  it("compares pyeong and square metres as one quantity", () => {
    const pyeong = area({ unit: "평", measureValue: 10 / SQM_PER_PYEONG, amount: 1000 / SQM_PER_PYEONG });
    expect(toTakeoffDiffItem(pyeong)).toMatchObject({ unit: "㎡", itemKey: "벽체∥A∥area" });
    expect(diffTakeoff([area({})], [pyeong]).ordered).toEqual([]);
  });

  it.each([
    ["a quantity change of 1e-10", { measureValue: 10 + 1e-10 }, null],
    ["an amount change of 1", { amount: 1001 }, "changed"],
    ["a quantity change of 0.5", { measureValue: 10.5 }, "changed"],
  ])("reports %s as %s", (_, after, status) => {
    expect(diffTakeoff([area({})], [area(after)]).ordered.map((e) => e.status)).toEqual(status ? [status] : []);
  });

  it("compares rows of one subject, label and kind as their sum", () => {
    const result = diffTakeoff([area({}), area({ measureValue: 5, amount: 500 })], [area({ measureValue: 15, amount: 1500 })]);
    expect(result.ordered).toEqual([]);
    expect(diffTakeoff([area({})], [area({}), area({ measureValue: 1, amount: 100 })]).changed[0]).toMatchObject({
      deltaQuantity: 1,
      deltaAmount: 100,
      quantityChangePercent: 10,
      amountChangePercent: 10,
    });
  });

  it("orders added, changed, removed, each by Korean subject then label, with a running amount", () => {
    const before = [area({ subject: "창호", label: "W1" }), area({ subject: "벽체", label: "B" }), area({ subject: "기초", label: "F", amount: 300 })];
    const after = [
      area({ subject: "창호", label: "W1", amount: 1200 }),
      area({ subject: "지붕", label: "R", amount: 50 }),
      area({ subject: "가설", label: "T", amount: 20 }),
      testRow({ subject: "가설", label: "N", measureKind: "count", unit: "개", measureValue: 2, amount: null }),
    ];
    const result = diffTakeoff(before, after);
    expect(result.ordered.map((e) => [e.status, e.subject, e.label, e.runningAmount])).toEqual([
      ["added", "가설", "N", 0],
      ["added", "가설", "T", 20],
      ["added", "지붕", "R", 70],
      ["changed", "창호", "W1", 270],
      ["removed", "기초", "F", -30],
      ["removed", "벽체", "B", -1030],
    ]);
    expect(result.summary).toEqual({
      addedCount: 3,
      removedCount: 2,
      changedCount: 1,
      totalDeltaQuantity: 2 + 10 + 10 - 10 - 10,
      totalDeltaAmount: 1270 - 2300,
      beforeAmount: 2300,
      afterAmount: 1270,
      amountChangePercent: ((1270 - 2300) / 2300) * 100,
    });
    expect(result.measureKinds).toEqual(["area", "count"]);
    expect(result.removed[0]).toMatchObject({ after: null, deltaQuantity: -10 });
  });

  it("has no change percent against a zero before amount", () => {
    const result = diffTakeoff([area({ amount: null })], [area({ amount: 500 })]);
    expect(result.changed[0]!.amountChangePercent).toBeNull();
    expect(result.summary.amountChangePercent).toBeNull();
  });

  it("takes snapshot items as they are", () => {
    const baseline = captureTakeoffBaseline([area({})], "확정 {t}", new Date(2026, 2, 4, 9, 7));
    expect(baseline).toMatchObject({ label: "확정 2026-03-04 09:07", capturedAt: "2026-03-04 09:07" });
    expect(diffTakeoff(baseline.items, [area({ measureValue: 12 })]).changed[0]!.deltaQuantity).toBe(2);
  });
});
