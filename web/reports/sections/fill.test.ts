import { describe, expect, it } from "vitest";
import { KO_DICTIONARY } from "../../text/dictionary";
import type { TemplateSection } from "../templates/types";
import { fillTemplateSections, sectionOrigin, sectionState, unconfirmedCount, type FillContext } from "./fill";
import { buildDamageTable, buildNetMaps, buildSurveyAlbum, canonical, DEFECT_TYPES } from "./survey";
import type { DamageRecord, SurveyZone, TemplateFillData } from "./types";

const labels = KO_DICTIONARY.report;

const data: TemplateFillData = {
  version: 1,
  generated_at: "2026-12-01T00:00:00Z",
  sections: ["sheets", "dailyLogs", "issues", "rfis", "meetings", "decisions"],
  project: { name: "한빛 아파트", site: "", client: "한빛건설", code: null },
  issues: {
    newCount: 2, closedCount: 1, openCount: 2, evidence: ["i1", "i2"],
    highlights: [{ number: 1, title: "균열", priority: "urgent", due: "2026-11-20" }],
    all: [{ number: 1, title: "균열", status: "open", priority: "urgent", due: null }],
  },
  rfis: { newCount: 0, answeredCount: 0, openCount: 0, overdue: [], evidence: [] },
};

function context(over: Partial<FillContext> = {}): FillContext {
  return { data, inputs: {}, labels, period: { start: "2026-11-01", end: "2026-11-30" }, calcTables: {}, albums: {}, ...over };
}

const section = (title: string, kind: TemplateSection["kind"], extra: Partial<TemplateSection> = {}, order = 1): TemplateSection => ({ title, kind, order, ...extra });

const record = (no: string, photo: string | null, extra: Partial<DamageRecord> = {}): DamageRecord => ({
  no, memberName: "벽체", widthMm: 0.3, lengthMm: 1200, depthMm: null, countEa: 1, extent: null, structural: "X", progressing: "X", leaking: "O",
  defectType: "수직균열", cause: "건조수축", note: "", location: "A열", pin: null, photoPath: photo, photoFocus: null, ...extra,
});

describe("filling template sections", () => {
  it.each([
    ["fixed text", section("개요", "fixed", { fixedText: "본 보고서는" }), {}, "본 보고서는", "fixed"],
    ["missing input", section("특기사항", "input"), {}, "(미기입)", "empty"],
    ["typed input", section("특기사항", "input"), { 특기사항: " 없음 " }, "없음", "input"],
    ["project name", section("공사명", "auto", { binding: "project.name" }), {}, "한빛 아파트", "auto"],
    ["blank project site", section("현장", "auto", { binding: "project.site" }), {}, "—", "empty"],
    ["period", section("기간", "auto", { binding: "period" }), {}, "2026-11-01 ~ 2026-11-30", "auto"],
    ["issue statistics", section("이슈", "auto", { binding: "issues.summary" }), {}, "신규 2건 · 종료 1건 · 미결 2건", "auto"],
    ["unknown binding reads the input", section("기타", "auto", { binding: "weather.today" }), { 기타: "맑음" }, "맑음", "auto"],
    ["an ai section without input", section("총평", "ai"), {}, "", "empty"],
  ])("%s", (_name, s, inputs, text, origin) => {
    const [filled] = fillTemplateSections([s], context({ inputs }));
    expect([filled!.text, filled!.origin]).toEqual([text, origin]);
  });

  it("leaves out a conditional section whose condition is false, and keeps the others", () => {
    const sections = [
      section("RFI 지연", "conditional", { condition: "rfis.overdue" }, 1),
      section("이슈 지연", "conditional", { condition: "issues.overdue" }, 2),
      section("미결 이슈", "conditional", { condition: "issues.open" }, 3),
    ];
    expect(fillTemplateSections(sections, context()).map((s) => s.title)).toEqual(["이슈 지연", "미결 이슈"]);
    // A due date on the period's end is not before it.
    const late = { ...data, issues: { ...data.issues!, highlights: [{ number: 1, title: "x", priority: null, due: "2026-11-30" }] } };
    expect(fillTemplateSections(sections, context({ data: late })).map((s) => s.title)).toEqual(["미결 이슈"]);
  });

  it("names a cut calculation table by its kept and total rows", () => {
    const rows = Array.from({ length: 200 }, (_, i) => [String(i)]);
    const [filled] = fillTemplateSections([section("물량", "calc")], context({ calcTables: { 물량: { fileName: "qty.csv", head: ["n"], rows, totalRows: 250 } } }));
    expect(filled!.text).toBe("qty.csv (전체 250행 중 200행 수록)");
    expect(filled!.evidence).toEqual(["file:qty.csv"]);
    expect(filled!.origin).toBe("calc");
  });

  it("fills the issue table with translated labels and the snapshot's evidence", () => {
    const [filled] = fillTemplateSections([section("이슈 목록", "auto", { binding: "issues.all" })], context());
    expect(filled!.table).toEqual({ head: ["번호", "제목", "상태", "우선순위", "기한"], rows: [["#1", "균열", "열림", "긴급", "—"]] });
    expect(filled!.evidence).toEqual(["i1", "i2"]);
  });

  it("fills survey bindings alike with or without a set key, and reads (미기입) without survey data", () => {
    const zones: SurveyZone[] = [{ zone: "지하 1층 수직부재", records: [record("1", null)] }];
    const withData = { ...data, exteriorSurvey: zones };
    const plain = fillTemplateSections([section("손상", "auto", { binding: "exteriorSurvey.damageTable" })], context({ data: withData }));
    const keyed = fillTemplateSections([section("손상", "auto", { binding: "exteriorSurvey.damageTable:crack_survey" })], context({ data: withData }));
    expect(keyed).toEqual(plain);
    expect(plain[0]!.text).toBe("[표 3.2.1] 손상현황표");
    expect(plain[0]!.evidence).toEqual(["zone:지하 1층 수직부재"]);
    expect(fillTemplateSections([section("손상", "auto", { binding: "exteriorSurvey.damageTable" })], context())[0]!.text).toBe("(미기입)");
  });

  it("picks the named inspection set, or the first with a note on the others", () => {
    const set = (setKey: string) => ({ setKey, head: ["NO", "폭"], rows: [["1", "0.3"]], areas: [{ area: "", count: 1 }], byType: null });
    const withSets = { ...data, inspections: { count: 2, sets: [set("crack_survey"), set("leak")], evidence: ["inspection_log:l1"] } };
    const [first] = fillTemplateSections([section("조사", "auto", { binding: "inspections.all" })], context({ data: withSets }));
    expect(first!.text).toBe("조사 1건 (세트 crack_survey만 표시 — 다른 세트: leak)");
    const [named] = fillTemplateSections([section("조사", "auto", { binding: "inspections.all:leak" })], context({ data: withSets }));
    expect(named!.text).toBe("조사 1건");
    const [summary] = fillTemplateSections([section("요약", "auto", { binding: "inspections.summary" })], context({ data: withSets }));
    expect(summary!.table!.rows).toEqual([["crack_survey", "—", "1"], ["leak", "—", "1"]]);
    const [byType] = fillTemplateSections([section("분류", "auto", { binding: "inspections.byType" })], context({ data: withSets }));
    expect(byType!.text).toBe("(미기입)");
  });
});

describe("section origin and state", () => {
  it.each([
    [{ kind: "fixed" as const, text: " " }, "empty"],
    [{ kind: "calc" as const, text: "a.csv", table: { head: ["x"], rows: [] } }, "empty"],
    [{ kind: "auto" as const, text: "—", table: { head: ["x"], rows: [["1"]] } }, "auto"],
    [{ kind: "repeat" as const, text: "사진 2장" }, "ai"],
  ])("%j is %s", (s, origin) => expect(sectionOrigin(s, "(미기입)")).toBe(origin));

  it("counts draft and empty sections as unconfirmed, never fixed ones", () => {
    const filled = [
      { title: "a", kind: "fixed" as const, text: "", evidence: [], origin: "empty" as const },
      { title: "b", kind: "ai" as const, text: "x", evidence: [], origin: "ai" as const },
      { title: "c", kind: "ai" as const, text: "", evidence: [], origin: "empty" as const },
      { title: "d", kind: "ai" as const, text: "x", evidence: [], origin: "ai" as const, confirmed: true },
    ];
    expect(filled.map(sectionState)).toEqual(["fixed", "draft", "empty", "confirmed"]);
    expect(unconfirmedCount(filled)).toBe(2);
  });
});

describe("exterior survey products", () => {
  it("keeps one row per explicit number and hands a duplicate's photo only to a row without one", () => {
    const zones: SurveyZone[] = [
      { zone: "지하 1층 수직부재", records: [record("3", null), record("3", "p/second.jpg"), record("", "p/third.jpg")] },
      { zone: "지상 1층 수직부재", records: [record("3", "p/a.jpg"), record("3", "p/b.jpg")] },
    ];
    const table = buildDamageTable(zones);
    expect(table.rows.map((r) => r[0])).toEqual(["■ 지하 1층 수직부재", "3", "3", "■ 지상 1층 수직부재", "3"]);
    const album = buildSurveyAlbum(zones, { photo: "사진", stats: labels.tplAlbumStats }, "한빛");
    expect(album.rows[0]).toEqual(["■ 지하1층 수직부재"]);
    expect(album.photos.map((p) => p?.storagePath ?? null)).toEqual([null, "p/second.jpg", "p/third.jpg", null, "p/a.jpg"]);
    expect(album.text).toBe("사진 3장");
    expect(album.anchorText).toBe("- 한빛 사진첩");
  });

  it("titles maps by the compacted area and numbers their captions", () => {
    const maps = buildNetMaps([{ zone: "지하 1층 수직부재", records: [] }, { zone: "지붕층 바닥 수평부재", mapTitle: "지붕", records: [] }]);
    expect(maps.map((m) => [m.title, m.caption])).toEqual([
      ["지하1층 수직부재 결함조사", "[도면 3.2.1] 외관 조사망도-1"],
      ["지붕", "[도면 3.2.1] 외관 조사망도-2"],
    ]);
  });

  it("spells vocabulary values canonically, part by part", () => {
    expect(canonical("습식 수직 균열", DEFECT_TYPES)).toBe("습식 수직균열");
    expect(canonical("박락 + 층 분리", DEFECT_TYPES)).toBe("박락+층분리");
    expect(canonical(" 기타 ", DEFECT_TYPES)).toBe("기타");
  });

  it("prints sizes rounded to two decimals and the whole area in words", () => {
    const [, row] = buildDamageTable([{ zone: "z", records: [record("1", null, { widthMm: 0.12345, extent: "full_area", depthMm: Number.NaN, countEa: null })] }]).rows;
    expect(row!.slice(0, 6)).toEqual(["1", "벽체", "전체면적", "1200", "-", "-"]);
  });
});
