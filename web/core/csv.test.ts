import { describe, expect, it } from "vitest";
import { csvCell, csvNumber, csvText, parseCsv, readCsvTable } from "./csv";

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

describe("reading a CSV table", () => {
  const bytes = (text: string) => new TextEncoder().encode(text);

  it("follows RFC 4180 quoting and row ends, dropping blank rows", () => {
    expect(parseCsv('a,"b ""q""",c\r\n"x\ny",2\n\n , \r3')).toEqual([["a", 'b "q"', "c"], ["x\ny", "2"], ["3"]]);
  });

  it("reads CP949 bytes when they are not UTF-8", () => {
    // "공종,수량\n철근,3" in CP949.
    const cp949 = new Uint8Array([0xb0, 0xf8, 0xc1, 0xbe, 0x2c, 0xbc, 0xf6, 0xb7, 0xae, 0x0a, 0xc3, 0xb6, 0xb1, 0xd9, 0x2c, 0x33]);
    expect(readCsvTable(cp949)).toEqual({ head: ["공종", "수량"], rows: [["철근", "3"]], totalRows: 1 });
  });

  it("keeps 200 of 350 rows, pads short rows and cuts long cells", () => {
    const lines = ["a,b", "x", "y".repeat(250) + ",2", ...Array.from({ length: 348 }, (_, i) => `${i},${i}`)];
    const table = readCsvTable(bytes(lines.join("\n")));
    expect([table.rows.length, table.totalRows]).toEqual([200, 350]);
    expect(table.rows[0]).toEqual(["x", ""]);
    expect(table.rows[1]![0]).toBe("y".repeat(200) + "…");
  });

  it.each([
    ["a 2.5 MB file", new Uint8Array(2.5 * 1024 * 1024), { kind: "tooBig", megabytes: 2.5 }],
    ["a file one byte over 2 MB", new Uint8Array(2 * 1024 * 1024 + 1), { kind: "tooBig", megabytes: 2.1 }],
    ["bytes no encoding reads", new Uint8Array([0xff, 0xfe, 0xfd, 0x80]), { kind: "encoding" }],
    ["blank rows only", bytes(" , \n\n"), { kind: "empty" }],
  ])("refuses %s", (_name, input, failure) => {
    expect(() => readCsvTable(input)).toThrow(expect.objectContaining({ failure }));
  });
});
