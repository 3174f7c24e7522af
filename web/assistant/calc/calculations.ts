// The checking calculator: rebar weight, rectangular section properties and the concrete
// cover comparison. Formulas, steps and notes are fixed Korean texts; the tables come from the
// data file the AI proxy compiles in.
import tables from "../../../resources/standards/structural-tables.json";

export interface StandardRecord {
  standard: string;
  version: string;
  asOf: string;
  note: string;
}

export interface Calculation<R> {
  inputs: Record<string, string | number>;
  formula: string;
  source: StandardRecord | string;
  steps: string[];
  result: R;
}

export type MemberType = "slab_wall_joist" | "beam_column" | "tie_stirrup_spiral" | "other";
export type Exposure = "earth_permanent" | "earth_exposed" | "no_earth_indoor";
export type CoverComparison = "below_min" | "meets_or_exceeds" | "no_reference";

export const MEMBER_TYPES = Object.keys(tables.cover.memberTypes) as MemberType[];
export const EXPOSURES = tables.cover.exposures.map((row) => row.exposure as Exposure);
export const REBAR_BARS = tables.rebar.bars.map((row) => row.bar);

const caution = tables.caution.text.replace("{publishers}", tables.caution.publishers.join(" / "));
const standardRecord = ({ standard, version, asOf }: { standard: string; version: string; asOf: string }): StandardRecord => ({
  standard,
  version,
  asOf,
  note: caution,
});
export const REBAR_STANDARD = standardRecord(tables.rebar);
export const COVER_STANDARD = standardRecord(tables.cover);

export const memberTypeLabel = (member: MemberType): string => tables.cover.memberTypes[member] ?? member;
export const exposureLabel = (exposure: Exposure): string => tables.cover.exposures.find((row) => row.exposure === exposure)?.label ?? exposure;

/** At most three decimals, trailing zeros dropped; non-finite values as they are. */
export function formatCalcNumber(value: number): string {
  return Number.isFinite(value) ? String(Number(value.toFixed(3))) : String(value);
}
const n = formatCalcNumber;

const unitMassOf = (bar: string) => tables.rebar.bars.find((row) => row.bar === bar)?.unitMassKgM;

/** "HD22", "SD25" and "D22" name D22; failing a listed one, "D" and the label's first digits. */
function findBar(label: string): string | null {
  const upper = label.toUpperCase();
  for (const match of upper.matchAll(/(?<![A-Z])[A-Z]?D(\d+)/g)) {
    if (unitMassOf(`D${match[1]}`) !== undefined) return `D${match[1]}`;
  }
  const digits = /\d+/.exec(upper);
  return digits ? `D${digits[0]}` : null;
}

export interface RebarWeight {
  barLabel: string;
  lengthM: number;
  unitMassKgM: number;
  weightKg: number;
}

export function rebarWeight(lengthM: number, label: string): Calculation<RebarWeight> {
  if (!Number.isFinite(lengthM) || lengthM < 0) throw new Error(`rebarWeight: 길이가 유효하지 않음 (lengthM=${lengthM})`);
  const bar = findBar(label);
  const unitMass = bar === null ? undefined : unitMassOf(bar);
  if (bar === null || unitMass === undefined) throw new Error(`rebarWeight: 미수록 철근 호칭 "${label}" (KS D 3504 D10~D32만 수록)`);
  const weight = lengthM * unitMass;
  return {
    inputs: { lengthM, barLabel: `D${/\d+/.exec(label)![0]}` },
    formula: "W = L × w  (w: 단위중량)",
    source: REBAR_STANDARD,
    steps: [
      `호칭 ${bar} 조회 → 단위중량 w = ${n(unitMass)} kg/m (${REBAR_STANDARD.standard})`,
      `W = ${n(lengthM)} m × ${n(unitMass)} kg/m`,
      `W = ${n(weight)} kg`,
    ],
    result: { barLabel: bar, lengthM, unitMassKgM: unitMass, weightKg: weight },
  };
}

export interface SectionProps {
  area: number;
  momentOfInertia: number;
  sectionModulus: number;
  radiusOfGyration: number;
}

export function sectionProps(b: number, h: number): Calculation<SectionProps> {
  if (!Number.isFinite(b) || b <= 0) throw new Error(`sectionProps: 폭 b 가 유효하지 않음 (b=${b})`);
  if (!Number.isFinite(h) || h <= 0) throw new Error(`sectionProps: 높이 h 가 유효하지 않음 (h=${h})`);
  const area = b * h;
  const inertia = (b * h ** 3) / 12;
  const modulus = (b * h ** 2) / 6;
  const gyration = Math.sqrt(inertia / area);
  return {
    inputs: { b, h },
    formula: "A=b·h, I=b·h³/12, Z=b·h²/6, r=√(I/A)",
    source: "순수 기하 계산 (직사각형 단면 제원)",
    steps: [
      `A = ${n(b)} × ${n(h)} = ${n(area)}`,
      `I = ${n(b)} × ${n(h)}³ / 12 = ${n(inertia)}`,
      `Z = ${n(b)} × ${n(h)}² / 6 = ${n(modulus)}`,
      `r = √(I/A) = √(${n(inertia)} / ${n(area)}) = ${n(gyration)}`,
    ],
    result: { area, momentOfInertia: inertia, sectionModulus: modulus, radiusOfGyration: gyration },
  };
}

export interface CoverCheck {
  exposure: Exposure;
  memberType: MemberType;
  minMm: number | null;
  declaredMm: number;
  comparison: CoverComparison;
  note: string;
  requiresEngineerReview: true;
}

const minimumCover = (exposure: Exposure, member: MemberType): number | null => {
  const row = tables.cover.exposures.find((r) => r.exposure === exposure);
  return (row?.minMm as Partial<Record<MemberType, number>> | undefined)?.[member] ?? null;
};

export function coverCheck(memberType: MemberType, exposure: Exposure, declaredMm: number): Calculation<CoverCheck> {
  if (!Number.isFinite(declaredMm) || declaredMm < 0) throw new Error(`coverCheck: 표기 피복이 유효하지 않음 (declaredMm=${declaredMm})`);
  const { standard, version } = COVER_STANDARD;
  const exposureText = exposureLabel(exposure);
  const memberText = memberTypeLabel(memberType);
  const steps = [`노출 "${exposureText}" × 부재 "${memberText}" 조회 (${standard})`];
  const min = minimumCover(exposure, memberType);
  let comparison: CoverComparison;
  let note: string;
  if (min === null) {
    comparison = "no_reference";
    steps.push("→ 테이블 미수록: 대조 불가, 원문 확인 필요");
    note = `이 조합(${exposureText} / ${memberText})은 참조 테이블에 수록되지 않았습니다. 기준 원문(${standard}, ${version})을 직접 확인 요망. 구조기술사 검토 필요.`;
  } else {
    steps.push(`기준 최소 피복 min = ${n(min)} mm`, `표기 피복 declared = ${n(declaredMm)} mm`);
    if (declaredMm < min) {
      comparison = "below_min";
      steps.push(`→ declared(${n(declaredMm)}) < min(${n(min)}) : 확인 요망`);
      note = `표기 피복 ${n(declaredMm)} mm 가 참조 최소 ${n(min)} mm 보다 작습니다(차 ${n(min - declaredMm)} mm). 확인 요망 — 단정 아님. 구조기술사 검토 필요.`;
    } else {
      comparison = "meets_or_exceeds";
      steps.push(`→ declared(${n(declaredMm)}) ≥ min(${n(min)}) : 기준 이상(판정 아님, 확인 요망)`);
      note = `표기 피복 ${n(declaredMm)} mm 는 참조 최소 ${n(min)} mm 이상입니다(차 +${n(declaredMm - min)} mm). 이는 기준 이상 여부의 단순 대조일 뿐 판정이 아니며, 적용 환경·기준 개정 여부를 확인 요망. 구조기술사 검토 필요.`;
    }
  }
  return {
    inputs: { memberType, exposure, declaredMm },
    formula: "compare(declared, min)  — 대조만, 판정 아님",
    source: COVER_STANDARD,
    steps,
    result: { exposure, memberType, minMm: min, declaredMm, comparison, note, requiresEngineerReview: true },
  };
}
