// The studio's rules as tables: progress, review matching, survey hints and the save gate,
// binding changes, file sizes and photo pads appended once.
import { describe, expect, it } from "vitest";
import type { TemplateSection } from "../templates/types";
import { formatFileSize, matchParagraphs, padSections, progressSteps, sectionsToSave, surveyHint, withBinding, withSetKey, type DraftSection } from "./model";

const d = (title: string, extra: Partial<DraftSection> = {}): DraftSection => ({ title, kind: "input", order: 1, ...extra });

describe("the report studio", () => {
  it("marks done steps and points at the first one not reached", () => {
    const drafts = [d("a"), d("b", { excluded: true })];
    expect(progressSteps(2, [], "collecting", 0)).toMatchObject({ current: 0 });
    const later = progressSteps(3, drafts, "failed", 1);
    expect(later.steps.map((s) => [s.key, s.done])).toEqual([["tpl_prog_1", true], ["tpl_prog_failed", true], ["tpl_prog_3", false], ["tpl_prog_4", true]]);
    expect(later.steps[2]!.values).toEqual({ inc: 1, exc: 1 });
    expect(later.current).toBe(2);
  });

  it("matches each sample paragraph to the first unmatched section whose excerpt holds it or lies in it", () => {
    const drafts = [d("개요", { excerpt: "본  보고서는 정밀점검" }), d("결론", { excerpt: "결론" }), d("부록", { excerpt: "부록 A" })];
    const out = matchParagraphs(" 본 보고서는 정밀점검 결과를 담는다 \n\n결론\n결론\n기타", drafts);
    expect(out.paragraphs.map((p) => p.section)).toEqual([0, 1, null, null]);
    expect(out.unmatched).toEqual([2]);
  });

  it("suggests the survey bindings once, and refuses to save an auto section left without one", () => {
    const damage = d("3.2 손상 현황표", { kind: "auto" });
    expect(surveyHint(damage, [damage])).toBe("exteriorSurvey.damageTable");
    expect(surveyHint(damage, [damage, d("x", { binding: "exteriorSurvey.damageTable:crack" })])).toBeNull();
    expect(surveyHint(d("조사망도"), [])).toBe("exteriorSurvey.netMaps");
    expect(sectionsToSave([damage, d("b")])).toEqual({ ok: false, error: "tpl_survey_gate_unbound", names: ["3.2 손상 현황표"] });
    expect(sectionsToSave([d("a", { excluded: true })])).toEqual({ ok: false, error: "tpl_review_need_one" });
  });

  it("saves the kept sections numbered from 1 with only what each kind uses", () => {
    const out = sectionsToSave([
      d("머리", { kind: "fixed", fixedText: "본 보고서는", prompt: "x", binding: "period", order: 7 }),
      d("빠짐", { excluded: true }),
      d("이슈", { kind: "auto", binding: "issues.all", fixedText: "y", excerpt: "이슈 표" }),
      d("사진", { kind: "repeat" }),
      d("RFI", { kind: "conditional", condition: "rfis.overdue", prompt: "" }),
      d("소견", { kind: "ai", prompt: "짧게" }),
    ]);
    expect(out).toEqual({ ok: true, sections: [
      { title: "머리", kind: "fixed", order: 1, fixedText: "본 보고서는" },
      { title: "이슈", kind: "auto", order: 2, binding: "issues.all", excerpt: "이슈 표" },
      { title: "사진", kind: "repeat", order: 3, repeatOf: "photos" },
      { title: "RFI", kind: "conditional", order: 4, condition: "rfis.overdue" },
      { title: "소견", kind: "ai", order: 5, prompt: "짧게" },
    ] });
  });

  it.each([
    ["inspections.all:rebar", "inspections.byType", "inspections.byType:rebar"],
    ["inspections.all:rebar", "inspections.summary", "inspections.summary"],
    ["exteriorSurvey.album:crack", "issues.all", "issues.all"],
    ["issues.all", "exteriorSurvey.netMaps", "exteriorSurvey.netMaps"],
    ["period", "", undefined],
  ])("changing the binding %s to %s gives %s", (from, base, to) => expect(withBinding(from, base)).toBe(to));

  it("sets and clears a set key, and formats file sizes", () => {
    expect([withSetKey("inspections.all", " rebar "), withSetKey("inspections.all:rebar", ""), withSetKey(undefined, "x")]).toEqual(["inspections.all:rebar", "inspections.all", undefined]);
    expect([formatFileSize(null), formatFileSize(2048), formatFileSize(3.25 * 1024 * 1024)]).toEqual(["—", "2 KB", "3.3 MB"]);
  });

  it("appends photo pads after the last section, and nothing the second time", () => {
    const existing: TemplateSection[] = [{ title: "개요", kind: "fixed", order: 4 }];
    const pads = [{ title: "사진대지", excerpt: "사진대지 1", partId: "p", partFormat: "hwpx", pageStart: 1, pageEnd: 2, slots: 6 }, { title: "개요", excerpt: "", partId: "p", partFormat: "hwpx", pageStart: 3, pageEnd: 3, slots: 2 }];
    const added = padSections(existing, pads);
    expect(added).toEqual([{ title: "사진대지", kind: "repeat", order: 5, repeatOf: "photos", excerpt: "사진대지 1", partId: "p" }]);
    expect(padSections([...existing, ...added], pads)).toEqual([]);
  });
});
