import { describe, expect, it } from "vitest";
import { calibrateManual } from "../../markups/calibration";
import { KO_DICTIONARY } from "../../text/dictionary";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import type { Markup } from "../../markups/markup";
import { legendSummary } from "./legendSummary";

const labels = KO_DICTIONARY.markupLabels;
// 1 mm per point: a 1000 × 1000 point square is 1 m².
const calibration = calibrateManual({ x: 0, y: 0 }, { x: 100, y: 0 }, 100);
const area = (id: string, fields: Partial<Markup> = {}) =>
  testMarkup({ id, type: "measurement", geometry: { type: "polygon", points: rectPoints(0, 0, 1000, 2000) }, ...fields });
const length = (id: string, fields: Partial<Markup> = {}) =>
  testMarkup({ id, type: "measurement", geometry: { type: "line", points: [{ x: 0, y: 0 }, { x: 3000, y: 0 }] }, ...fields });
const count = (id: string, fields: Partial<Markup> = {}) =>
  testMarkup({ id, type: "measurement", geometry: { type: "point", points: [{ x: 5, y: 5 }] }, payload: { measurement: { type: "count" } }, ...fields });

describe("legend summary", () => {
  it.each([
    {
      name: "groups by subject in first-seen order, summing each row by its measure kind",
      markups: [
        area("a", { subject: "슬래브", style: { strokeColor: "#111111" } }),
        testMarkup({ id: "t", type: "text", label: "memo" }),
        length("l", { subject: "보" }),
        area("b", { subject: "슬래브", style: { strokeColor: "#222222" } }),
        count("c", { subject: "보" }),
      ],
      unit: "sqm" as const,
      expected: [
        { subject: "슬래브", color: "#111111", area: 4, length: 0, count: 0, rowCount: 2 },
        { subject: "보", length: 3, count: 1, area: 0, rowCount: 2 },
      ],
    },
    {
      name: "reads volume from the markup, else the stored measurement, else nothing",
      markups: [
        area("a", { subject: "S", volume: 0.5 }),
        area("b", { subject: "S", payload: { measurement: { volumeInM3: 0.25 } } }),
        area("c", { subject: "S", volume: Number.NaN }),
      ],
      unit: "sqm" as const,
      expected: [{ subject: "S", area: 6, volume: 0.75, rowCount: 3, hasAmount: false }],
    },
    {
      name: "converts areas to pyeong and sums amounts only where a unit price is set",
      markups: [area("a", { subject: "S", unitPrice: 1000 }), area("b", { subject: "S" })],
      unit: "pyeong" as const,
      expected: [{ subject: "S", area: 4 / 3.30579, hasAmount: true, amount: (2 / 3.30579) * 1000 }],
    },
  ])("$name", ({ markups, unit, expected }) => {
    const summary = legendSummary(markups, () => calibration, unit, labels);
    expect(summary.entries).toHaveLength(expected.length);
    expected.forEach((want, i) => {
      for (const [key, value] of Object.entries(want)) {
        const got = summary.entries[i]![key as keyof (typeof summary.entries)[number]];
        if (typeof value === "number") expect(got).toBeCloseTo(value, 9);
        else expect(got).toBe(value);
      }
    });
    expect(summary.areaUnitLabel).toBe(unit === "pyeong" ? "평" : "㎡");
  });

  it("totals over the groups, and an uncalibrated area adds nothing but still counts as a row", () => {
    const summary = legendSummary([area("a", { subject: "A" }), length("b", { subject: "B" }), count("c")], () => null, "sqm", labels);
    expect(summary.entries.map((e) => [e.subject, e.area, e.length, e.count, e.rowCount])).toEqual([
      ["A", 0, 0, 0, 1],
      ["B", 0, 0, 0, 1],
      ["카운트", 0, 0, 1, 1],
    ]);
    expect(summary.totals).toEqual({ area: 0, length: 0, count: 1, volume: 0, amount: 0, hasAmount: false });
  });
});
