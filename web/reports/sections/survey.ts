// The exterior damage survey's report products: the damage status table, one survey net map
// per area and the photo album, built from the survey's areas and their damage records.
import { SURVEY_MAP_PAGE } from "../../survey/plan/geometry";
import type { DamageRecord, NetMap, PhotoAlbum, SectionPhoto, SectionTable, SurveyZone } from "./types";

export const DAMAGE_TABLE_TITLE = "[표 3.2.1] 손상현황표";
export const DAMAGE_TABLE_FOOTNOTE = "*발생 위치는 [도면 3.2.1~4]의 외관조사망도 참조.";
export const DAMAGE_COLUMNS: readonly string[] = [
  "NO", "부재명", "폭 (mm)", "길이 (mm)", "깊이 (mm)", "개수 (EA)", "구조체 여부", "유형 및 형상", "진행 여부", "누수 여부", "원인, 발생시기 추정 등", "비 고",
];
const FULL_AREA_TEXT = "전체면적";

export const MEMBER_NAMES: readonly string[] = ["벽체", "기둥", "보", "슬래브", "계단", "기초"];
export const DEFECT_TYPES: readonly string[] = [
  "습식균열", "사선균열", "수직균열", "수평균열", "습식 수직균열", "재료분리, 철근노출 및 부식", "재료분리", "박락, 철근노출 및 부식", "박락", "층분리", "단면파손", "타설불량", "누수", "토사유실",
];
export const CAUSES: readonly string[] = [
  "건조수축 부위 수분 유입", "건조수축", "시공불량", "응력집중", "응력집중, 수분 유입", "시공이음", "천공 부위 누수", "전선매립", "철근팽창", "고정철물 팽창", "다짐불량",
];

const squeeze = (text: string): string => text.replace(/\s+/g, "");

/** The vocabulary's spelling of a value, matched without white space and part by part across "+". */
export function canonical(value: string, vocabulary: readonly string[]): string {
  const byKey = new Map(vocabulary.map((v) => [squeeze(v), v]));
  const whole = byKey.get(squeeze(value));
  if (whole) return whole;
  if (!value.includes("+")) return value.trim();
  return value
    .split("+")
    .map((part) => byKey.get(squeeze(part)) ?? part.trim())
    .join("+");
}

/** "지하 1층" and "지상 2층" lose the space before their digit. */
export const compactAreaName = (zone: string): string => zone.replace(/(지하|지상) (?=\d)/g, "$1");

const sizeText = (value: number | null): string => (value !== null && Number.isFinite(value) ? String(Math.round(value * 100) / 100) : "-");

/** Each record's row number: its own, or its position; a number seen before in the area is a duplicate. */
function numbered(records: readonly DamageRecord[]): { record: DamageRecord; no: string; duplicateOf: number | null }[] {
  const seen = new Map<string, number>();
  return records.map((record, index) => {
    const explicit = record.no.trim();
    const no = explicit || String(index + 1);
    if (explicit && seen.has(explicit)) return { record, no, duplicateOf: seen.get(explicit)! };
    if (explicit) seen.set(explicit, index);
    return { record, no, duplicateOf: null };
  });
}

export function buildDamageTable(zones: readonly SurveyZone[]): SectionTable & { title: string; footnote: string } {
  const rows: string[][] = [];
  for (const zone of zones) {
    rows.push([`■ ${zone.zone}`]);
    for (const { record: r, no, duplicateOf } of numbered(zone.records)) {
      if (duplicateOf !== null) continue;
      const width = r.extent === "full_area" ? FULL_AREA_TEXT : sizeText(r.widthMm);
      rows.push([no, r.memberName, width, sizeText(r.lengthMm), sizeText(r.depthMm), r.countEa === null ? "-" : String(r.countEa),
        r.structural, r.defectType, r.progressing, r.leaking, r.cause, r.note || "-"]);
    }
  }
  return { title: DAMAGE_TABLE_TITLE, footnote: DAMAGE_TABLE_FOOTNOTE, head: [...DAMAGE_COLUMNS], rows };
}

export function buildNetMaps(zones: readonly SurveyZone[]): NetMap[] {
  return zones.map((zone, index) => ({
    zone: zone.zone,
    title: zone.mapTitle?.trim() || `${compactAreaName(zone.zone)} 결함조사`,
    caption: `[도면 3.2.1] 외관 조사망도-${index + 1}`,
    width: SURVEY_MAP_PAGE.width,
    height: SURVEY_MAP_PAGE.height,
    ...(zone.drawingRef ? { drawingRef: zone.drawingRef } : {}),
    pins: numbered(zone.records).flatMap(({ record, no }) => {
      const pin = record.pin;
      if (!pin) return [];
      return [{
        no,
        balloon: pin.balloon,
        anchor: pin.anchor,
        mark: pin.mark,
        ...(pin.mark === "hatch" && pin.hatch ? { hatch: pin.hatch } : {}),
        ...(pin.tone === "new" ? { tone: "new" as const } : {}),
      }];
    }),
  }));
}

export interface AlbumLabels {
  photo: string;
  stats: (photos: number) => string;
}

export function buildSurveyAlbum(zones: readonly SurveyZone[], labels: AlbumLabels, projectName?: string | null): PhotoAlbum & { text: string } {
  const rows: string[][] = [];
  const photos: (SectionPhoto | null)[] = [];
  const evidence: string[] = [];
  for (const zone of zones) {
    rows.push([`■ ${compactAreaName(zone.zone)}`]);
    photos.push(null);
    const rowOf = new Map<string, number>();
    for (const { record, no, duplicateOf } of numbered(zone.records)) {
      const photo: SectionPhoto | null = record.photoPath
        ? { storagePath: record.photoPath, width: null, height: null, ...(record.photoFocus ? { focus: record.photoFocus } : {}) }
        : null;
      if (duplicateOf !== null) {
        const at = rowOf.get(no);
        if (at !== undefined && photos[at] === null) photos[at] = photo;
        continue;
      }
      rowOf.set(no, rows.length);
      rows.push(["내 용", [record.memberName, record.defectType].filter((p) => p !== "").join(" "), "조사번호", no, "", record.location]);
      photos.push(photo);
      evidence.push(`damage:${zone.zone}#${no}`);
    }
  }
  const name = projectName?.trim();
  return {
    text: labels.stats(photos.filter((p) => p !== null).length),
    head: ["내 용", "", "조사번호", "", labels.photo, "위 치"],
    rows,
    photos,
    evidence,
    ...(name ? { anchorText: `- ${name} 사진첩` } : {}),
  };
}
