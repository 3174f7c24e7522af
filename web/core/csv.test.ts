import { describe, expect, it } from "vitest";
import { csvCell, csvNumber, csvText } from "./csv";

describe("csvCell", () => {
  it.each([
    ["plain", "plain"],
    ["a,b", '"a,b"'],
    ['say "hi", now', '"say ""hi"", now"'],
    ["two\nlines", '"two\nlines"'],
    ["cr\rhere", '"cr\rhere"'],
    ["=1+1", "'=1+1"],
    ["+82 10", "'+82 10"],
    ["-minus", "'-minus"],
    ["-12.5", "-12.5"],
    ["+3", "+3"],
    ["-1+2", "'-1+2"],
    ["@sum", "'@sum"],
    ["\tTab", "'\tTab"],
    ["\rx", "\"'\rx\""],
    ["=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\""],
    ["벽체 = 1", "벽체 = 1"],
    ["", ""],
  ])("text %j is written as %j", (input, written) => {
    expect(csvCell(input)).toBe(written);
  });

  it.each([
    [-3, "-3"],
    [csvNumber(-2.5, 2), "-2.50"],
    [csvNumber(1234.5678, 3), "1234.568"],
    [Number.NaN, ""],
    [null, ""],
    [undefined, ""],
  ])("number %j is written as %j, never guarded", (input, written) => {
    expect(csvCell(input)).toBe(written);
  });
});

describe("csvText", () => {
  it("starts with the byte-order mark and joins lines by CR LF without a final one", () => {
    expect(csvText([["#", "분류"], [1, "a,b"], []])).toBe('\uFEFF#,분류\r\n1,"a,b"\r\n');
    expect(csvText([["x"]]).endsWith("\r\n")).toBe(false);
  });
});
