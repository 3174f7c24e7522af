import { describe, expect, it } from "vitest";
import { markedPdfName } from "./markedName";

describe("markedPdfName", () => {
  it.each([
    ["A-101.pdf", "A-101_marked.pdf"],
    ["현장 사진.JPG", "현장 사진_marked.pdf"],
    ["/home/kim/도면/S-201.v2.pdf", "S-201.v2_marked.pdf"],
    ["C:\\도면\\A-101.pdf", "A-101_marked.pdf"],
    ["A-101_marked.pdf", "A-101_marked.pdf"],
    ["noextension", "noextension_marked.pdf"],
    [".pdf", ".pdf_marked.pdf"],
    ["", "drawing_marked.pdf"],
  ])("%j → %j", (name, expected) => {
    expect(markedPdfName(name)).toBe(expected);
  });
});
