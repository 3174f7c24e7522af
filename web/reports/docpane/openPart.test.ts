import { DOMParser as XmlDomParser, XMLSerializer as XmlDomSerializer } from "@xmldom/xmldom";
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { ReportLabels } from "../sections/fill";
import type { ProjectReport } from "../service";
import { hp, hsection, hwpxPackage } from "../fill/testPackages";
import type { TemplatePart, TemplateSection } from "../templates/types";

const exportFails = vi.fn();
vi.mock("../fill/export", () => ({
  exportTemplateReportToOffice: () => exportFails(),
  projectDocLabels: async () => [{ label: "공사명", value: "판교 신축" }],
  slotPhotosOf: async () => [],
}));
const form = hwpxPackage(hsection(hp("공사명: 미정") + hp("1. 개요") + hp("개요: 작성 예시 문단입니다") + hp("작성 부서 공무팀")));
vi.mock("../templates/service", () => ({ downloadTemplatePartFile: async () => new Blob([new Uint8Array(form)]) }));

beforeAll(() => {
  globalThis.DOMParser ??= XmlDomParser as unknown as typeof DOMParser;
  globalThis.XMLSerializer ??= XmlDomSerializer as unknown as typeof XMLSerializer;
});
afterEach(() => vi.restoreAllMocks());

const part: TemplatePart = { id: "p1", template_id: "t1", name: "본문", ord: 1, storage_path: "o/tplpart_x", file_name: "본문.hwpx", file_size: form.length, format: "hwpx" };
const sections: TemplateSection[] = [{ title: "1. 개요", kind: "input", order: 1, excerpt: "개요: 작성 예시 문단입니다", partId: "p1" }];
const report = {
  id: "r1",
  project_id: "pr1",
  updated_at: "2026-12-17T00:00:00.000001Z",
  data: {
    filled: [{ title: "1. 개요", kind: "input", text: "금주 공정은 계획대로 진행되었습니다", evidence: [], origin: "input" }],
    paraEdits: { p1: { "0:3": { orig: "작성 부서 공무팀", text: "작성 부서 공사팀" } } },
  },
} as unknown as ProjectReport;

describe("opening a part filled", () => {
  it("falls back to the live fill when the merged preview fails, then applies the saved edits and finds the section again", async () => {
    exportFails.mockRejectedValue(new Error("export broke"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { openPart } = await import("./openPart");
    const opened = await openPart({ client: {} as SupabaseClient, report, part, sections, labels: {} as ReportLabels, fill: true });
    try {
      expect(warn).toHaveBeenCalledWith("[ReportDocPane] merged preview failed — falling back to live fill", expect.any(Error));
      // The section came from the line "개요: …": the form keeps its label.
      expect([0, 1, 2, 3].map((i) => opened.doc.paraText(0, i))).toEqual(["공사명: 판교 신축", "1. 개요", "개요: 금주 공정은 계획대로 진행되었습니다", "작성 부서 공사팀"]);
      expect([...opened.landedEdits]).toEqual([["0:3", "0:3"]]);
      expect(opened.locations).toMatchObject({ applied: 1, skipped: 0, notFound: [], located: [{ title: "1. 개요", sec: 0, para: 2, page: 0 }] });
    } finally {
      opened.doc.free();
    }
  });
});
