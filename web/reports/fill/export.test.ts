// @vitest-environment node
// The office export of a template report against a fake backend: label and section items,
// parts filled one by one with .hwp parts skipped, the master when there are no parts, missing
// net maps marked; the plain DOCX opened by LibreOffice; download names kept in their folder.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { SupabaseClient } from "@supabase/supabase-js";
import { DOMParser as XmlDomParser, XMLSerializer as XmlDomSerializer } from "@xmldom/xmldom";
import { unzipSync } from "fflate";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { convertWithLibreOffice } from "../../../tests/support/libreoffice";
import { KO_DICTIONARY } from "../../text/dictionary";
import type { FilledSection } from "../sections/types";
import type { ProjectReport } from "../service";
import { buildReportDocx, photoSize } from "../tab/reportDocx";
import { safeFileName } from "../tab/officeFiles";
import type { TemplatePart, TemplateSection } from "../templates/types";
import { exportTemplateReportToOffice, sectionItems } from "./export";
import { b64, docxPackage, hp, hsection, htable, hwpxPackage, PNG_1x1, wp, wtable } from "./testPackages";

const l = KO_DICTIONARY.report;
const work = mkdtempSync(join(tmpdir(), "nv-export-"));
beforeAll(() => {
  globalThis.DOMParser ??= XmlDomParser as unknown as typeof DOMParser;
  globalThis.XMLSerializer ??= XmlDomSerializer as unknown as typeof XMLSerializer;
});
afterAll(() => rmSync(work, { recursive: true, force: true }));

const sections: TemplateSection[] = [
  { title: "개요", kind: "fixed", order: 1, excerpt: "본 보고서는", partId: "p1" },
  { title: "이슈 현황", kind: "auto", order: 2, binding: "issues.all", excerpt: "이슈 현황 표 안내문", partId: "p1" },
  { title: "미결 RFI", kind: "conditional", order: 3, condition: "rfis.overdue", excerpt: "기한이 지난 RFI 목록입니다", partId: "p1" },
  { title: "조사망도", kind: "auto", order: 4, binding: "exteriorSurvey.netMaps", excerpt: "조사망도 안내 문단입니다", partId: "p1" },
];
const filled: FilledSection[] = [
  { title: "이슈 현황", kind: "auto", text: "2건", table: { head: ["번호", "내용", "상태"], rows: [["1", "균열", "진행"], ["2", "누수", "완료"]] }, evidence: [], origin: "auto" },
  {
    title: "조사망도", kind: "auto", text: "망도 1장", evidence: [], origin: "auto", table: { head: ["구역", "망도"], rows: [["A동", ""]] },
    netMaps: [{ zone: "A동", title: "A동 망도", caption: "A동 1층", width: 1654, height: 2339, pins: [] }],
  },
];
const form = docxPackage(
  wp("공사명 : 미정") + wp("1. 개요") + wp("2. 이슈 현황") + wp("이슈 현황 표 안내문") + wtable([["번호", "내용", "상태"], ["", "", ""]]) +
    wp("3. 미결 RFI") + wp("기한이 지난 RFI 목록입니다") + wp("4. 조사망도") + wp("조사망도 안내 문단입니다") + wtable([["구역", "망도"], ["", ""]]),
  wp("머리말"),
);

const hwpxForm = hwpxPackage(hsection(hp("공사명 : 미정") + htable([["[pic]", "현장 전경"]])));
const stored: Record<string, Uint8Array> = { "org/form.docx": form, "org/form.hwpx": hwpxForm, "pj/rptimg_r1__0_1_0_0_0_0__u.png": PNG_1x1 };

function fakeClient(parts: Partial<TemplatePart>[], master: { filename: string; file_b64: string } | null): SupabaseClient {
  const tables: Record<string, unknown> = {
    report_templates: { sections, master_source_id: master ? "s1" : null },
    report_template_sources: master,
    report_template_parts: parts.map((p, i) => ({ id: `p${i + 1}`, template_id: "t1", name: `부분${i + 1}`, ord: i + 1, storage_path: null, file_name: null, file_size: null, format: null, ...p })),
    project_info_doc_fill: [{ doc_label: "공사명", value: "노르베인 신축공사", sort_order: 1 }, { doc_label: "발주처", value: " ", sort_order: 2 }],
  };
  const query = (answer: unknown) => {
    const chain = { select: () => chain, eq: () => chain, order: () => chain, maybeSingle: async () => ({ data: answer, error: null }), then: (done: (v: unknown) => void) => done({ data: answer, error: null }) };
    return chain;
  };
  return {
    from: (table: string) => query(tables[table]),
    storage: { from: () => ({ download: async (path: string) => (stored[path] ? { data: new Blob([stored[path].slice()]), error: null } : { data: null, error: { message: "missing" } }) }) },
  } as unknown as SupabaseClient;
}

const report = { id: "r1", project_id: `pj-${Math.random()}`, template_id: "t1", status: "draft", title: "11월 보고", period_start: "2026-11-01", period_end: "2026-11-30", data: { filled, templateName: "월간 보고" } } as unknown as ProjectReport;

describe("the office export of a template report", () => {
  it("fills each part with the labels and its own sections, skips .hwp parts and marks the map it could not draw", async () => {
    const client = fakeClient([{ storage_path: "org/form.docx", file_name: "본문.docx", format: "docx" }, { storage_path: "org/x.hwp", file_name: "표지.hwp", format: "hwp" }, {}], null);
    const out = await exportTemplateReportToOffice(client, report, l);
    expect(out).toMatchObject({ noMaster: false, legacy: null, hwpSkipped: ["표지.hwp"], replaced: 4, total: 4 });
    expect(out.missingMapsMessage).toBe(l.tplNetMapMissing(1, 1, `${l.tplNetMapReason("render-failed")} 1`));
    expect(out.parts.map((p) => p.fileName)).toEqual(["본문.docx"]);
    const document = new TextDecoder().decode(unzipSync(new Uint8Array(await out.parts[0]!.blob!.arrayBuffer()))["word/document.xml"]);
    const text = document.replace(/<[^>]+>/g, "");
    expect(text).toContain("공사명 : 노르베인 신축공사");
    expect(text).toContain("3. 조사망도");
    expect(text).not.toContain("RFI");
    expect(text).toContain(`A동 ${l.tplNetMapMissingMark(l.tplNetMapReason("render-failed"))}`);
  });

  it("puts the images saved into an HWPX part's slots into its pictures, skipping one that cannot be read", async () => {
    const client = fakeClient([{ storage_path: "org/form.hwpx", file_name: "표지.hwpx", format: "hwpx" }], null);
    const edit = (storagePath: string) => ({ storagePath, width: 1, height: 1, format: "png" as const });
    const data = { ...report.data, imageEdits: { p1: { "0:1:0:0.0.0": edit("pj/rptimg_r1__0_1_0_0_0_0__u.png"), "0:9:0": edit("pj/gone.png") } } };
    const out = await exportTemplateReportToOffice(client, { ...report, data } as ProjectReport, l);
    const files = unzipSync(new Uint8Array(await out.parts[0]!.blob!.arrayBuffer()));
    expect(files["BinData/image2.png"]).toEqual(PNG_1x1);
    expect(new TextDecoder().decode(files["Contents/section0.xml"])).toContain('binaryItemIDRef="image2"');
  });

  it("fills the master sample when the version has no part files, and says so when there is none", async () => {
    const withMaster = await exportTemplateReportToOffice(fakeClient([], { filename: "보고서.docx", file_b64: b64(form) }), report, l);
    expect(withMaster.legacy).toMatchObject({ fileName: "보고서.docx", replaced: 4, total: 4 });
    expect((await exportTemplateReportToOffice(fakeClient([], null), report, l)).noMaster).toBe(true);
    expect((await exportTemplateReportToOffice(fakeClient([], { filename: "보고서.pdf", file_b64: "" }), report, l)).noMaster).toBe(true);
  });

  it("takes only sections with an excerpt, not fixed ones, and cuts conditional sections left out", () => {
    const items = sectionItems(sections, [{ ...filled[0]!, anchorText: "무시" }], {});
    expect(items.map((i) => [i.section.title, i.item.remove ?? false])).toEqual([["이슈 현황", false], ["미결 RFI", true]]);
    expect(items[1]!.item).toMatchObject({ anchor: "기한이 지난 RFI 목록입니다", headingText: "미결 RFI" });
  });

  it.each([
    ["../../etc/passwd", "passwd"],
    ["..\\보고서.hwpx", "보고서.hwpx"],
    ["...", "file"],
    ["a:b*c?.docx", "a_b_c_.docx"],
  ])("keeps the stored name %s inside its folder as %s", (name, safe) => expect(safeFileName(name)).toBe(safe));
});

// LibreOffice may take its whole two minutes to convert on a busy machine.
describe("the plain DOCX", { timeout: 150_000 }, () => {
  it("scales photos down to 190 × 140, never up", () => {
    expect(photoSize({ width: 380, height: 140 })).toEqual({ width: 190, height: 70 });
    expect(photoSize({ width: 100, height: 50 })).toEqual({ width: 100, height: 50 });
  });

  it("opens in LibreOffice with its title line, sections, table and photo", async () => {
    const blob = await buildReportDocx({
      templateName: "월간 보고", title: "11월 보고", projectName: "한빛 아파트", periodStart: "2026-11-01", periodEnd: "2026-11-30", statusLabel: "초안",
      filled: [{ ...filled[0]!, table: { head: ["번호", "내용", "사진"], rows: [["1", "균열", ""], ["A동"]] } }],
      photos: { "이슈 현황": [{ bytes: PNG_1x1, format: "png", width: 1, height: 1 }, null] },
    });
    const path = join(work, "report.docx");
    writeFileSync(path, new Uint8Array(await blob.arrayBuffer()));
    writeFileSync(`${path}.pdf`, await convertWithLibreOffice(path, "pdf"));
    const text = execFileSync("pdftotext", [`${path}.pdf`, "-"]).toString("utf8").replace(/\s+/g, "");
    for (const want of ["월간보고", "11월보고", "한빛아파트·2026-11-01~2026-11-30·초안", "이슈현황", "2건", "번호", "내용", "사진", "균열", "A동"]) expect(text).toContain(want);
    expect(Object.keys(unzipSync(new Uint8Array(await blob.arrayBuffer()))).filter((n) => n.startsWith("word/media/"))).toHaveLength(1);
  });
});
