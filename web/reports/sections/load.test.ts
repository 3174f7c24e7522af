// The survey and issue sources of template sections, as tables of logs and field sets: the
// inspection tables, the exterior survey's areas, the issue photo album and the set key rule.
import { describe, expect, it, vi } from "vitest";
import { exteriorSetKey } from "../service";
import { damageRecord, exteriorSurveyFrom, type SurveyLogRow } from "./exterior";
import { inspectionTablesFrom, type FieldDefRow, type FieldSetRow } from "./inspections";
import { buildIssuePhotoAlbum } from "./issueAlbum";
import { buildNetMaps } from "./survey";

const pin = (x: number, page = 0, extra: Record<string, unknown> = {}) => ({ anchor: { x, y: 0.5 }, balloon: { x, y: 0.4 }, page, rotation: 0, ...extra });

describe("inspection tables", () => {
  const sets: FieldSetRow[] = [
    { id: "shared", org_id: null, set_key: "rebar", name: "공용", group_field_key: "kind", sort_order: 1 },
    { id: "own", org_id: "org", set_key: "rebar", name: "우리 회사", group_field_key: "kind", sort_order: 2 },
    { id: "slab", org_id: null, set_key: "slab", name: "슬래브", group_field_key: null, sort_order: 0 },
  ];
  const def = (set_id: string, field_key: string, input_type: string, report_label: string | null, sort_order: number): FieldDefRow =>
    ({ set_id, field_key, label: field_key, input_type, unit: null, surfaces: ["report"], report_label, sort_order });
  const defs = [
    def("own", "w", "number", "크기", 2), def("own", "l", "number", "크기", 1), def("own", "ok", "bool", "적합", 3),
    def("own", "kind", "select", null, 4), def("own", "memo", "text", " ", 5), def("shared", "w", "number", "공용 폭", 1),
    def("slab", "t", "number", "두께", 1),
  ];
  const logs = [
    { id: "a", area: "1층", body: { setKey: "rebar", entries: [
      { no: 10, values: { w: "full_area", l: 3, ok: true, kind: "균열" } },
      { no: "2", values: { w: 0.3, l: null, ok: false, kind: "균열" } },
      { no: "", values: { w: 1 } },
      { no: "b", values: { kind: "박락" } },
    ] } },
    { id: "b", area: null, body: { setKey: "slab", entries: [{ no: 1, values: { t: 200 } }] } },
    { id: "c", area: "2층", body: { setKey: " ", entries: [{ no: 1 }] } },
    { id: "d", area: "2층", body: { setKey: "rebar", entries: "none" } },
  ];

  it("builds each set's columns from its own organisation's report labels, in set order, rows by number", () => {
    const out = inspectionTablesFrom(logs, sets, defs, "NO")!;
    expect(out.sets.map((s) => s.setKey)).toEqual(["slab", "rebar"]);
    expect(out.count).toBe(4);
    expect(out.evidence.sort()).toEqual(["inspection_log:a", "inspection_log:b"]);
    const rebar = out.sets[1]!;
    expect(rebar.head).toEqual(["NO", "크기", "적합"]);
    expect(rebar.rows).toEqual([["2", "0.3", "X"], ["10", "3 × 전체면적", "O"], ["b", "", ""]]);
    expect(rebar.areas).toEqual([{ area: "1층", count: 3 }]);
    expect(rebar.byType).toEqual({ label: "kind", rows: [["균열", 2], ["박락", 1]] });
    expect(out.sets[0]!.areas).toEqual([{ area: "", count: 1 }]);
  });

  it("gives nothing when no log has a set key and a usable entry", () => {
    expect(inspectionTablesFrom(logs.slice(2), sets, defs, "NO")).toBeNull();
  });
});

describe("the exterior survey", () => {
  const log = (id: string, area: string | null, entries: unknown[], setKey?: string, inspection_type: string | null = "외관조사"): SurveyLogRow =>
    ({ id, area, inspection_type, body: { ...(setKey !== undefined ? { setKey } : {}), entries } });
  const logs = [
    log("1", "지상 1층 수직부재", [
      { no: "3", sheetId: "s1", pin: pin(0.2, 2), values: { member: "벽 체", width_mm: 0.3, qty_ea: "2", structural: true, leaking: "X" } },
      { no: "1", sheetId: "s1", pin: pin(0.3, 1), values: {}, note: "옛 메모" },
      { no: "x", sheetId: "s1", pin: { anchor: { x: 2, y: 0 }, balloon: { x: 0, y: 0 } }, values: { width_mm: "full_area" } },
      { no: "2", sheetId: "s1", pin: pin(0.4, 1, { tone: "new", mark: "hatch", hatch: { x0: 0.5, y0: 0.5, x1: 0.4, y1: 0.45 }, balloon: { x: 5, y: 5 } }), values: { note: "표면", defect_type: "수직 균열" } },
    ]),
    log("2", null, [{ no: "1" }]),
    log("3", "지하 1층 수직부재", [{ no: "1", values: {}, photos: [{ path: "p/1.jpg", focus: { x: 0.5, y: 0.5, r: 0.9 } }] }], "crack_survey"),
    log("4", "지하 1층 수직부재", [{ no: "9" }], "other_set"),
    log("5", "지하 1층 수직부재", [{ no: "8" }], undefined, "정기점검"),
  ];
  const sheets = [{ id: "b1", floor: "B1" }, { id: "f1", floor: "1F" }];

  it("groups entries by area, keeps the reference page's pins and counts the others", () => {
    const out = exteriorSurveyFrom(logs, sheets);
    expect(out).toMatchObject({ skipped: 1, mismatchedPins: 1, invalidPins: 1 });
    expect(out.zones.map((z) => [z.zone, z.drawingRef])).toEqual([["지하 1층 수직부재", "b1#0"], ["지상 1층 수직부재", "s1#1"]]);
    const [first, second, third, fourth] = out.zones[1]!.records;
    expect([first!.no, second!.no, third!.no, fourth!.no]).toEqual(["1", "2", "3", "x"]);
    expect(first).toMatchObject({ pin: { anchor: { x: 0.3, y: 0.5 }, mark: "reverse" }, note: "옛 메모" });
    expect(second).toMatchObject({ note: "신규, 표면", defectType: "수직균열", pin: { mark: "hatch", tone: "new", balloon: { x: 0.4, y: 0.5 }, hatch: { x0: 0.4, y0: 0.45, x1: 0.5, y1: 0.5 } } });
    expect(third).toMatchObject({ memberName: "벽체", widthMm: 0.3, countEa: 2, structural: "O", leaking: "X", progressing: "", pin: null });
    expect(fourth).toMatchObject({ extent: "full_area", pin: null });
    expect(out.zones[0]!.records[0]).toMatchObject({ photoPath: "p/1.jpg", photoFocus: { x: 0.5, y: 0.5, r: 0.7 } });
    expect(buildNetMaps(out.zones).map((m) => m.title)).toEqual(["지하1층 수직부재 결함조사", "지상1층 수직부재 결함조사"]);
  });

  it("keeps a hatch only when all four corners are numbers", () => {
    const record = (hatch: unknown) => damageRecord({ no: "1", values: {}, pin: pin(0.5, 0, { mark: "hatch", hatch }) } as never, true).pin;
    expect(record({ x0: 0.1, y0: 0.1, x1: 0.3 })).toEqual({ anchor: { x: 0.5, y: 0.5 }, balloon: { x: 0.5, y: 0.4 }, mark: "reverse" });
    expect(record({ x0: 0.1, y0: 0.1, x1: 0.3, y1: "0.4" })?.hatch).toBeUndefined();
    expect(record({ x0: 0.1, y0: 0.1, x1: 0.3, y1: 0.4 })?.hatch).toEqual({ x0: 0.1, y0: 0.1, x1: 0.3, y1: 0.4 });
  });

  it("reads another field set only when asked for it", () => {
    expect(exteriorSurveyFrom(logs, sheets, "other_set").zones.map((z) => z.records.map((r) => r.no))).toEqual([["9"]]);
    expect(exteriorSurveyFrom(logs, sheets, " crack_survey ").zones).toHaveLength(2);
  });

  it("takes the survey set key of the first section naming one, warns about others, and none without survey sections", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const s = (binding?: string) => ({ title: binding ?? "x", kind: "auto" as const, order: 1, ...(binding ? { binding } : {}) });
    expect(exteriorSetKey([s("issues.all"), s()])).toBeNull();
    expect(exteriorSetKey([s("exteriorSurvey.netMaps")])).toBe("");
    expect(exteriorSetKey([s("exteriorSurvey.netMaps"), s("exteriorSurvey.album:crack_survey"), s("exteriorSurvey.damageTable: b ")])).toBe("crack_survey");
    expect(warn).toHaveBeenCalledWith("[reportsApi] exteriorSurvey.* set-key suffix differs between sections", { used: "crack_survey", conflicting: ["b"] });
    warn.mockRestore();
  });
});

describe("the issue photo album", () => {
  const labels = { no: "조사번호", member: "부재·위치", measure: "측정값", photo: "사진", before: "보수전", after: "보수후" };
  const issue = (id: string, number: number, survey_kind: string | null, measurements: Record<string, unknown> | null = null) => ({ id, number, survey_kind, member: id === "a" ? "기둥" : null, measurements });
  const photo = (id: string, issue_id: string, taken_at: string | null, phase: "before" | "after" | null = null) =>
    ({ id, issue_id, storage_path: `s/${id}`, inline_path: id === "p1" ? `i/${id}` : null, phase, width: 10, height: 20, taken_at, created_at: "2026-01-05T00:00:00Z" });

  it("lists the photos of the section's survey kind, issues by number and photos by when they were taken", () => {
    const issues = [issue("b", 7, "CRACK"), issue("a", 2, "crack", { 폭: "0.3mm", 길이: " ", 개수: 2 }), issue("c", 1, "leak")];
    const photos = [photo("p2", "a", null, "after"), photo("p1", "a", "2026-01-01T00:00:00Z", "before"), photo("p3", "b", null), photo("p4", "c", null)];
    const album = buildIssuePhotoAlbum(issues, photos, labels, " Crack ");
    expect(album.head).toEqual(["조사번호", "부재·위치", "측정값", "사진"]);
    expect(album.rows).toEqual([["#2", "기둥", "폭 0.3mm · 보수전", ""], ["#2", "기둥", "폭 0.3mm · 보수후", ""], ["#7", "", "", ""]]);
    expect(album.photos.map((p) => p?.storagePath)).toEqual(["i/p1", "s/p2", "s/p3"]);
    expect(album.evidence).toEqual(["issue:a", "photo:p1", "photo:p2", "issue:b", "photo:p3"]);
    expect(buildIssuePhotoAlbum(issues, photos, labels).rows).toHaveLength(4);
  });
});
