import { describe, expect, it } from "vitest";
import { importMinutes } from "./minutes-import";
import { MINUTES_LIMIT } from "./rules";

const file = (name: string, text: string) => new File([text], name, { type: "text/plain" });
const extraction = (answer: { format: string; text: string } | null) => async () =>
  ({ extractSourceText: async () => answer }) as never;

describe("minutes from a file", () => {
  it.each([
    ["표.xlsx", extraction({ format: "xlsx", text: "x" }), { kind: "unsupported" }],
    ["그림.png", extraction(null), { kind: "unsupported" }],
    ["스캔.pdf", extraction({ format: "pdf", text: " \n" }), { kind: "pdfNoText" }],
    ["빈.docx", extraction({ format: "docx", text: "" }), { kind: "empty" }],
    ["회의.hwp", async () => { throw new Error("chunk"); }, { kind: "staleChunk" }],
  ] as const)("refuses %s with its own notice", async (name, load, answer) => {
    expect(await importMinutes(file(name, "x"), load as never)).toEqual(answer);
  });

  it("takes a text file's minutes through the extraction, titled after the file and cut to the limit", async () => {
    const long = "가".repeat(MINUTES_LIMIT + 5);
    const loaded = await importMinutes(file("주간 회의.txt", long), extraction({ format: "txt", text: `\uFEFF${long}` }));
    expect(loaded).toMatchObject({ kind: "text", title: "주간 회의", truncated: true });
    expect(loaded.kind === "text" && loaded.text.length).toBe(MINUTES_LIMIT);
  });
});
