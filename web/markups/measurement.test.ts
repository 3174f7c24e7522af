import { describe, expect, it } from "vitest";
import { calibrateFromScale, calibrateManual, formatScaleLabel, scaleRatio, SCALE_PRESETS, type Calibration } from "./calibration";
import { calibrationFor, calibrationFromJson, withCalibration, withStoredCalibrations } from "./calibrationStore";
import { formatKrw, formatMeasureValue } from "./format";
import type { Markup } from "./markup";
import { markupLabels } from "./markupLabels";
import { MeasurementCalculator, polygonArea } from "./measurement";
import { buildTakeoffRow, markupCenter, takeoffKind } from "./takeoff";
import { rectPoints, testMarkup } from "./testMarkup";

const MM_PER_PT = 0.3528;
const at100 = calibrateFromScale("1:100");
const at50 = calibrateFromScale("1:50");
/** A rectangle of w × h metres drawn at the given scale, in page units. */
const drawnRect = (wM: number, hM: number, n: number) => rectPoints(10, 20, (wM * 1000) / (MM_PER_PT * n), (hM * 1000) / (MM_PER_PT * n));

describe("calibration", () => {
  it("calibrates from two points and a known length", () => {
    const c = calibrateManual({ x: 0, y: 0 }, { x: 60, y: 80 }, 1000);
    expect(c).toMatchObject({ pdfPointsPerMm: 0.1, method: "manual", referencePoints: 100, referenceKnownMm: 1000 });
    expect(formatScaleLabel(c)).toBe("1:28");
  });

  it.each([
    [() => calibrateManual({ x: 5, y: 5 }, { x: 5, y: 5 }, 100), "Calibration line has zero length"],
    [() => calibrateManual({ x: 0, y: 0 }, { x: 1, y: 0 }, 0), "Known length must be positive"],
    [() => calibrateManual({ x: 0, y: 0 }, { x: 1, y: 0 }, NaN), "Known length must be positive"],
    [() => calibrateFromScale("1:3"), "Unknown scale: 1:3"],
  ])("refuses bad input (%#)", (run, message) => {
    expect(run).toThrow(message);
  });

  it("gives every preset its own ratio back", () => {
    expect(at100.pdfPointsPerMm).toBeCloseTo(1 / 35.28, 9);
    expect(at100).toMatchObject({ method: "auto", referencePoints: 0, referenceKnownMm: 0 });
    for (const preset of SCALE_PRESETS) expect(formatScaleLabel(calibrateFromScale(preset))).toBe(preset);
  });

  it("labels small ratios with one decimal and missing calibrations with a dash", () => {
    expect(formatScaleLabel({ ...at100, pdfPointsPerMm: 1 / (MM_PER_PT * 2.56) })).toBe("1:2.6");
    expect(formatScaleLabel(null)).toBe("—");
    expect(scaleRatio({ ...at100, pdfPointsPerMm: 0 })).toBe(0);
  });
});

describe("MeasurementCalculator", () => {
  it.each([
    ["1:100", at100, 100],
    ["1:50", at50, 50],
  ] as const)("measures a 2 m × 3 m rectangle drawn at %s", (_scale, calibration, n) => {
    const area = MeasurementCalculator.measureArea(drawnRect(2, 3, n), calibration, "sqm", 0.24);
    expect(area.valueInSqm).toBeCloseTo(6, 9);
    expect(area.displayValue).toBe("6.000 ㎡");
    expect(area.perimeterInMm).toBeCloseTo(10_000, 6);
    expect(area.volumeInM3).toBeCloseTo(1.44, 9);
    const pyeong = MeasurementCalculator.measureArea(drawnRect(2, 3, n), calibration, "pyeong");
    expect(pyeong.displayValue).toBe("1.81 평");
    expect(pyeong).not.toHaveProperty("volumeInM3");
  });

  it("shows a 1 m square at 1:100 as 1.000 ㎡ or 0.30 평", () => {
    const square = drawnRect(1, 1, 100);
    expect(MeasurementCalculator.measureArea(square, at100).displayValue).toBe("1.000 ㎡");
    expect(MeasurementCalculator.measureArea(square, at100, "pyeong").displayValue).toBe("0.30 평");
    expect(MeasurementCalculator.measureArea(square, at100, "sqcm").displayValue).toBe("10000.000 ㎠");
    expect(MeasurementCalculator.measureArea(square, at100, "sqm", -1).volumeInM3).toBe(0);
  });

  it("computes polygon areas whatever the winding, concave ones included", () => {
    const l = [{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 1 }, { x: 1, y: 1 }, { x: 1, y: 3 }, { x: 0, y: 3 }];
    expect(polygonArea(l)).toBe(6);
    expect(polygonArea([...l].reverse())).toBe(6);
    const arrow = [{ x: 0, y: 0 }, { x: 10, y: 5 }, { x: 0, y: 10 }, { x: 3, y: 5 }];
    expect(polygonArea(arrow)).toBe(35);
    expect(polygonArea(l.slice(0, 2))).toBe(0);
  });

  it("measures lengths in each unit", () => {
    const line = [{ x: 0, y: 0 }, { x: 30, y: 40 }, { x: 30, y: 90 }]; // 100 page units
    const c = calibrateManual({ x: 0, y: 0 }, { x: 10, y: 0 }, 100); // 0.1 unit per mm
    expect(MeasurementCalculator.measureLength(line, c)).toMatchObject({ valueInMm: 1000, displayValue: "1.000 m", unit: "m" });
    expect(MeasurementCalculator.measureLength(line, c, "cm").displayValue).toBe("100.00 cm");
    expect(MeasurementCalculator.measureLength(line, c, "mm").displayValue).toBe("1000.0 mm");
    expect(MeasurementCalculator.measureLength(line.slice(0, 1), c).valueInMm).toBe(0);
    expect(MeasurementCalculator.count(line, "기둥")).toEqual({ type: "count", points: line, count: 3, label: "기둥" });
  });
});

describe("buildTakeoffRow", () => {
  const labels = markupLabels.ko;
  const area = (fields: Partial<Markup> = {}) =>
    testMarkup({ type: "measurement", geometry: { type: "polygon", points: drawnRect(2, 3, 100) }, ...fields });

  it("uses a stored area before the page's calibration", () => {
    const stored = area({ payload: { measurement: { type: "area", valueInSqm: 10, perimeterInMm: 13_000, thicknessInM: 0.2, volumeInM3: 2 } }, unitPrice: 1000 });
    const row = buildTakeoffRow(stored, 4, at50, "sqm", labels);
    expect(row).toMatchObject({
      index: 4,
      kind: "area",
      kindLabel: "측정-면적",
      label: "측정-면적",
      measureValue: 10,
      measureKind: "area",
      unit: "㎡",
      uncalibrated: false,
      amount: 10_000,
      perimeter: 13,
      thickness: 0.2,
      volume: 2,
      subject: "측정",
      layer: "기본",
      source: "user",
      sourceLabel: "사용자",
      statusLabel: "활성",
      reviewStatus: "none",
      reviewStatusLabel: "—",
      color: "#3B82F6",
      author: null,
      visibility: "private",
    });
    expect(buildTakeoffRow(stored, 1, at50, "pyeong", labels)).toMatchObject({ measureValue: 10 / 3.30579, unit: "평" });
  });

  it("computes an unstored area with the calibration, or marks it uncalibrated", () => {
    expect(buildTakeoffRow(area(), 1, at100, "sqm", labels).measureValue).toBeCloseTo(6, 9);
    const row = buildTakeoffRow(area(), 1, null, "sqm", labels);
    expect(row).toMatchObject({ measureValue: null, uncalibrated: true, amount: null });
    expect(formatMeasureValue(row)).toBe("—");
  });

  it.each<[string, Partial<Markup>, Partial<ReturnType<typeof buildTakeoffRow>>]>([
    ["a count marker", { type: "measurement", geometry: { type: "point", points: [{ x: 1, y: 1 }] } }, { kind: "count", measureValue: 1, unit: "개", measureKind: "count", subject: "카운트" }],
    ["a count whatever its geometry", { type: "measurement", payload: { measurement: { type: "count", count: 1 } } }, { kind: "count", measureValue: 1 }],
    ["a symbol stamp", { type: "rect", payload: { kind: "ks-symbol", symbolId: "door" } }, { kind: "symbol", measureValue: 1, unit: "개", subject: "심볼" }],
    ["a stored length", { type: "dimension", geometry: { type: "line", points: [] }, payload: { measurement: { type: "length", valueInMm: 2500 } } }, { kind: "length", measureValue: 2.5, unit: "m" }],
    ["an uncalibrated line", { type: "line", geometry: { type: "line", points: [{ x: 0, y: 0 }, { x: 9, y: 9 }] } }, { kind: "length", measureValue: null, uncalibrated: true }],
    ["an AI suggestion with an area", { type: "ai-suggestion", source: "ai", payload: { measurement: { type: "area", valueInSqm: 4 } } }, { kind: "ai", measureKind: "none", measureValue: null, source: "ai", color: "#8B5CF6" }],
    ["a cloud", { type: "cloud", subject: "  지적  ", layer: " 구조 ", label: "  " }, { kind: "cloud", subject: "지적", layer: "구조", label: "구름형", unit: "" }],
    ["a 3D pin", { type: "pin3d" }, { kind: "other", kindLabel: "기타" }],
    ["an agent's markup", { createdByAgentId: "agent-1", payload: { authorId: "u2" } }, { source: "agent", color: "#F59E0B" }],
    ["a collaborator's markup", { payload: { authorId: "u2" }, style: { fillColor: "#123456" } }, { source: "collab", sourceLabel: "협업", color: "#123456" }],
    ["a reviewed, published markup", { reviewStatus: "reviseNeeded", visibility: "published", author: "u1" }, { reviewStatusLabel: "수정필요", visibility: "published", author: "u1" }],
  ])("%s", (_name, fields, expected) => {
    expect(buildTakeoffRow(testMarkup(fields), 1, null, "sqm", labels)).toMatchObject(expected);
  });

  it.each([
    [-5, null],
    [NaN, null],
    [2000, 2000],
  ])("prices a count at %s won as %s", (unitPrice, amount) => {
    const count = testMarkup({ type: "measurement", geometry: { type: "point", points: [{ x: 0, y: 0 }] }, unitPrice });
    expect(buildTakeoffRow(count, 1, null, "sqm", labels).amount).toBe(amount);
  });

  it("uses the English labels when given them", () => {
    expect(buildTakeoffRow(area(), 1, at100, "sqm", markupLabels.en)).toMatchObject({ kindLabel: "Measure-area", sourceLabel: "User", statusLabel: "Active" });
  });

  it("finds the centre of a markup's points", () => {
    expect(markupCenter(testMarkup({ geometry: { type: "rect", points: rectPoints(0, 0, 10, 4) } }))).toEqual({ x: 5, y: 2 });
    expect(markupCenter(testMarkup())).toBeNull();
    expect(takeoffKind(testMarkup({ type: "measurement", geometry: { type: "line", points: [] } }))).toBe("length");
  });
});

describe("number formatting", () => {
  it.each([
    [1234.5, "₩1,235"],
    [1234567, "₩1,234,567"],
    [null, "—"],
    [Infinity, "—"],
  ])("formatKrw(%s) = %s", (amount, text) => {
    expect(formatKrw(amount)).toBe(text);
  });

  it("writes measure values with Korean grouping and two decimals, counts as integers", () => {
    expect(formatMeasureValue({ measureValue: 12345.678, measureKind: "area" })).toBe("12,345.68");
    expect(formatMeasureValue({ measureValue: 3, measureKind: "count" })).toBe("3");
  });
});

describe("calibration storage", () => {
  const cal = (ppm: number): Calibration => ({ ...at100, pdfPointsPerMm: ppm });

  it("reads the first file's older page key and clears it with the page", () => {
    const map = { "page-2": cal(1), "f1:2": cal(2) };
    expect(calibrationFor(map, "f0", 2)?.pdfPointsPerMm).toBe(1);
    expect(calibrationFor(map, "f1", 2)?.pdfPointsPerMm).toBe(2);
    expect(calibrationFor(withCalibration(map, "f0", 2, cal(3)), "f0", 2)?.pdfPointsPerMm).toBe(3);
    expect(withCalibration({ ...map, "f0:2": cal(3) }, "f0", 2, null)).toEqual({ "f1:2": cal(2) });
  });

  it("loads stored calibrations without replacing present ones, dropping unusable entries", () => {
    const stored = {
      0: { pdfPointsPerMm: 0.5, method: "manual", calibratedAt: "2026-02-01T00:00:00Z", referencePoints: 50, referenceKnownMm: 100 },
      1: { pdfPointsPerMm: 9 },
      2: { pdfPointsPerMm: -1 },
      x: { pdfPointsPerMm: 1 },
    };
    const map = withStoredCalibrations({ "page-1": cal(7) }, "f0", stored);
    expect(Object.keys(map).sort()).toEqual(["f0:0", "page-1"]);
    expect(map["f0:0"]).toEqual({ pdfPointsPerMm: 0.5, method: "manual", calibratedAt: new Date("2026-02-01T00:00:00Z"), referencePoints: 50, referenceKnownMm: 100 });
    expect(withStoredCalibrations(map, "f0", null)).toBe(map);
    expect(calibrationFromJson({ pdfPointsPerMm: "1" })).toBeNull();
  });
});
