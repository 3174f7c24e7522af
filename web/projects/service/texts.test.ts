import { describe, expect, it } from "vitest";
import { depsText } from "./deps-text";
import { detectFileType, drawingBaseName, isCadFileType, mimeForFileType } from "./file-types";
import { relativeTime } from "./relative-time";

const NOW = Date.parse("2026-03-01T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const MIN = 60_000;

describe("relativeTime", () => {
  it.each([
    [ago(30_000), "방금", "just now"],
    [ago(59 * MIN), "59분 전", "59m ago"],
    [ago(90 * MIN), "1시간 전", "1h ago"],
    [ago(23 * 60 * MIN), "23시간 전", "23h ago"],
    [ago(6 * 24 * 60 * MIN), "6일 전", "6d ago"],
    [ago(10 * 24 * 60 * MIN), "1주 전", "1w ago"],
    [ago(-5 * MIN), "방금", "just now"],
    ["not a time", "방금", "just now"],
    [null, "방금", "just now"],
  ])("%s reads %s / %s", (time, ko, en) => {
    expect(relativeTime(time, "ko", NOW)).toBe(ko);
    expect(relativeTime(time, "en", NOW)).toBe(en);
  });
});

describe("file typing", () => {
  it.each([
    ["model.IFC", "", "ifc"],
    ["plan.dxf", "", "dxf"],
    ["plan", "image/vnd.dxf", "dxf"],
    ["photo.JPEG", "", "jpg"],
    ["photo", "image/jpeg", "jpg"],
    ["shot.png", "", "png"],
    ["shot", "image/webp", "webp"],
    ["drawing.pdf", "application/pdf", "pdf"],
    ["notes.txt", "text/plain", "pdf"],
  ])("%s (%s) is %s", (name, type, expected) => {
    expect(detectFileType({ name, type })).toBe(expected);
  });

  it("maps types to MIME and extension, CAD to octet-stream", () => {
    expect(mimeForFileType("jpg")).toEqual({ mime: "image/jpeg", ext: "jpg" });
    expect(mimeForFileType("dxf")).toEqual({ mime: "application/octet-stream", ext: "dxf" });
    expect(mimeForFileType("hwp")).toEqual({ mime: "application/pdf", ext: "pdf" });
    expect([isCadFileType("ifc"), isCadFileType("dxf"), isCadFileType("pdf")]).toEqual([true, true, false]);
  });

  it("strips only a final drawing extension", () => {
    expect(drawingBaseName("A-101.PDF")).toBe("A-101");
    expect(drawingBaseName("site.photo.jpeg")).toBe("site.photo");
    expect(drawingBaseName("plan.dxf")).toBe("plan.dxf");
  });
});

describe("depsText", () => {
  it.each([
    [{ issues: 2, rfis: 0, submittals: 1 }, "이슈 2건·제출물 1건"],
    [{ issues: 0, rfis: 3, submittals: 0 }, "정보요청 3건"],
    [{ issues: 1, rfis: 1, submittals: 1 }, "이슈 1건·정보요청 1건·제출물 1건"],
    [{ issues: 0, rfis: 0, submittals: 0 }, ""],
  ])("%o reads %s", (deps, text) => {
    expect(depsText(deps)).toBe(text);
  });
});
