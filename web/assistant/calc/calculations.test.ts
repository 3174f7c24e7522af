import { describe, expect, it } from "vitest";
import cases from "../../../server/ax/testdata/structural_cases.json";
import { COVER_STANDARD, coverCheck, formatCalcNumber, rebarWeight, sectionProps, type Exposure, type MemberType } from "./calculations";

describe("the calculator's number writer", () => {
  it.each<[number, string]>([
    [5.4e9, "5400000000"],
    [173.20508075688772, "173.205"],
    [36.480000000000004, "36.48"],
    [2.5, "2.5"],
    [-0.0001, "0"],
    [Number.NaN, "NaN"],
    [Number.POSITIVE_INFINITY, "Infinity"],
  ])("%s → %s", (value, written) => expect(formatCalcNumber(value)).toBe(written));
});

describe("the shared table cases", () => {
  it.each(cases.rebar)("rebar $bar", ({ bar, unitMassKgM }) => {
    if (unitMassKgM === null) expect(() => rebarWeight(1, bar)).toThrow("미수록 철근 호칭");
    else expect(rebarWeight(1, bar).result.unitMassKgM).toBe(unitMassKgM);
  });
  it.each(cases.cover)("cover $exposure × $memberType", ({ exposure, memberType, minMm }) => {
    const { result } = coverCheck(memberType as MemberType, exposure as Exposure, 40);
    expect(result.minMm).toBe(minMm);
    if (minMm === null) expect(result.comparison).toBe("no_reference");
  });
});

describe("rebarWeight", () => {
  it("reads a grade prefix and writes every step", () => {
    const calc = rebarWeight(12, "HD22");
    expect(calc.result).toEqual({ barLabel: "D22", lengthM: 12, unitMassKgM: 3.04, weightKg: 12 * 3.04 });
    expect(calc.inputs).toEqual({ lengthM: 12, barLabel: "D22" });
    expect(calc.steps).toEqual(["호칭 D22 조회 → 단위중량 w = 3.04 kg/m (KS D 3504)", "W = 12 m × 3.04 kg/m", "W = 36.48 kg"]);
    expect(calc.source).toMatchObject({ standard: "KS D 3504", version: "2021 (작성 시점)", asOf: "2026-06-02" });
  });

  it.each<[string, string]>([
    ["AD22", "D22"],
    ["sd25@200", "D25"],
    ["X40 D13", "D13"],
    ["규격 19", "D19"],
  ])("label %s finds %s", (label, bar) => expect(rebarWeight(1, label).result.barLabel).toBe(bar));

  it.each<[number, string, string]>([
    [12, "D40", 'rebarWeight: 미수록 철근 호칭 "D40" (KS D 3504 D10~D32만 수록)'],
    [1, "철근", 'rebarWeight: 미수록 철근 호칭 "철근" (KS D 3504 D10~D32만 수록)'],
    [-1, "D10", "rebarWeight: 길이가 유효하지 않음 (lengthM=-1)"],
    [Number.NaN, "D10", "rebarWeight: 길이가 유효하지 않음 (lengthM=NaN)"],
  ])("(%s, %s) fails", (length, label, message) => expect(() => rebarWeight(length, label)).toThrow(message));
});

describe("sectionProps", () => {
  it("gives the properties of a 300 × 600 section", () => {
    const calc = sectionProps(300, 600);
    expect(calc.result.area).toBe(180000);
    expect(calc.result.momentOfInertia).toBe(5.4e9);
    expect(calc.result.sectionModulus).toBe(1.8e7);
    expect(formatCalcNumber(calc.result.radiusOfGyration)).toBe("173.205");
    expect(calc.steps).toEqual([
      "A = 300 × 600 = 180000",
      "I = 300 × 600³ / 12 = 5400000000",
      "Z = 300 × 600² / 6 = 18000000",
      "r = √(I/A) = √(5400000000 / 180000) = 173.205",
    ]);
    expect(calc.source).toBe("순수 기하 계산 (직사각형 단면 제원)");
  });

  it.each<[number, number, string]>([
    [0, 600, "sectionProps: 폭 b 가 유효하지 않음 (b=0)"],
    [300, Number.POSITIVE_INFINITY, "sectionProps: 높이 h 가 유효하지 않음 (h=Infinity)"],
  ])("(%s, %s) fails", (b, h, message) => expect(() => sectionProps(b, h)).toThrow(message));
});

describe("coverCheck", () => {
  it("has no reference for a combination the table leaves out", () => {
    const calc = coverCheck("beam_column", "earth_exposed", 40);
    expect(calc.result).toMatchObject({ comparison: "no_reference", minMm: null, requiresEngineerReview: true });
    expect(calc.steps).toEqual(['노출 "흙 접함·옥외 노출" × 부재 "보·기둥(주근)" 조회 (KDS 14 20 50)', "→ 테이블 미수록: 대조 불가, 원문 확인 필요"]);
    expect(calc.result.note).toBe(
      "이 조합(흙 접함·옥외 노출 / 보·기둥(주근))은 참조 테이블에 수록되지 않았습니다. 기준 원문(KDS 14 20 50, 2022 (작성 시점))을 직접 확인 요망. 구조기술사 검토 필요.",
    );
  });

  it("finds a slab cover 5 mm short", () => {
    const calc = coverCheck("slab_wall_joist", "no_earth_indoor", 15);
    expect(calc.result.comparison).toBe("below_min");
    expect(calc.steps.slice(1)).toEqual(["기준 최소 피복 min = 20 mm", "표기 피복 declared = 15 mm", "→ declared(15) < min(20) : 확인 요망"]);
    expect(calc.result.note).toBe("표기 피복 15 mm 가 참조 최소 20 mm 보다 작습니다(차 5 mm). 확인 요망 — 단정 아님. 구조기술사 검토 필요.");
  });

  it("finds a beam cover at the minimum", () => {
    const calc = coverCheck("beam_column", "no_earth_indoor", 40);
    expect(calc.result.comparison).toBe("meets_or_exceeds");
    expect(calc.steps.at(-1)).toBe("→ declared(40) ≥ min(40) : 기준 이상(판정 아님, 확인 요망)");
    expect(calc.result.note).toContain("(차 +0 mm)");
  });

  it("refuses a negative cover and carries the caution with both publishers", () => {
    expect(() => coverCheck("other", "earth_permanent", -5)).toThrow("coverCheck: 표기 피복이 유효하지 않음 (declaredMm=-5)");
    expect(COVER_STANDARD.note).toBe("작성 시점 자료. 실제 적용 전 최신 원문(https://www.standard.go.kr / https://www.kcsc.re.kr) 재확인 필요.");
  });
});
