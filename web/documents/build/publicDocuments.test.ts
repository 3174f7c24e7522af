import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { qpdfProblems } from "../testPdf";
import { samplePlan, sampleSet, sampleStructure, userManual } from "./publicDocuments";

/** The text of each page as poppler reads it. */
function pageTexts(pdf: Uint8Array): string[] {
  const folder = mkdtempSync(join(tmpdir(), "nv-public-"));
  try {
    writeFileSync(join(folder, "in.pdf"), pdf);
    return execFileSync("pdftotext", ["-layout", join(folder, "in.pdf"), "-"], { encoding: "utf8" }).split("\f").slice(0, -1);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe("the site's sample drawings and manual", () => {
  it.each([
    ["sample.pdf", samplePlan, [["A-101", "1층 평면도", "거실", "침실 1", "X4", "4200"]]],
    ["sample-multi.pdf", sampleSet, [["A-101", "현관"], ["A-102", "2층 평면도"], ["A-201", "정면도"], ["A-301", "단면도", "슬래브"]]],
    ["sample-struct.pdf", sampleStructure, [["S-201", "G1 400×600", "B1 300×500", "S1 t=200", "fck = 27 MPa"]]],
  ] as const)("%s is a sound PDF whose sheets carry their Korean labels", async (_name, make, sheets) => {
    const pdf = await make();
    expect(qpdfProblems(pdf)).toBeNull();
    const texts = pageTexts(pdf);
    expect(texts).toHaveLength(sheets.length);
    sheets.forEach((labels, page) => {
      for (const label of labels) expect(texts[page]).toContain(label);
    });
  });

  it("writes the manual as readable Korean pages and the same bytes on every build", async () => {
    const manual = await userManual();
    expect(qpdfProblems(manual)).toBeNull();
    const text = pageTexts(manual).join("\n");
    for (const heading of ["노르베인 사용 설명서", "축척 보정과 측정", "오프라인에서"]) expect(text).toContain(heading);
    expect(Buffer.from(await userManual()).equals(Buffer.from(manual))).toBe(true);
  });
});
