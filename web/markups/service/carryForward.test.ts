import { describe, expect, it } from "vitest";
import { makePdf, type TestPage } from "../../documents/testPdf";
import type { PDFSerializer } from "../pdf/serializer";
import { carryForwardCheck, type CarryForwardInput } from "./carryForward";

const A4: TestPage = { width: 595, height: 842 };
const unreadableData = { deserializeStrict: async () => Promise.reject(new Error("malformed markup data")) } as unknown as PDFSerializer;

describe("carry-forward check", () => {
  it.each([
    { what: "no pair: the count alone", count: 3, prev: null, next: null, expected: { count: 3 } },
    { what: "same first page", count: 2, prev: A4, next: A4, expected: { count: 2 } },
    { what: "nothing published: no flag even when sizes differ", count: 0, prev: A4, next: { width: 842, height: 595 }, expected: { count: 0 } },
    { what: "rotation differs", count: 1, prev: A4, next: { ...A4, rotate: 90 }, expected: { count: 1, flag: "rotation-mismatch" } },
    { what: "size differs", count: 1, prev: A4, next: { width: 595, height: 841.99 }, expected: { count: 1, flag: "size-mismatch" } },
  ])("$what", async ({ count, prev, next, expected }) => {
    const readPdfPair = prev && next ? async () => ({ prev: await makePdf([prev]), next: await makePdf([next]) }) : undefined;
    expect(await carryForwardCheck({ countPublished: async () => count, readPdfPair })).toEqual(expected);
  });

  it.each<[string, CarryForwardInput]>([
    ["the count fails", { countPublished: () => Promise.reject<number>(new Error("down")) }],
    ["the previous file is not a PDF", { countPublished: async () => 1, readPdfPair: async () => ({ prev: new Uint8Array([1, 2, 3]), next: new Uint8Array([1]) }) }],
    ["the previous file's markup data is unreadable", { countPublished: async () => 1, serializer: unreadableData, readPdfPair: async () => ({ prev: await makePdf([A4]), next: await makePdf([A4]) }) }],
    ["the previous version cannot be read", { countPublished: async () => 1, readPdfPair: () => Promise.reject(new Error("previous version object unreadable")) }],
  ])("reads as failed when %s", async (_what, input) => {
    expect(await carryForwardCheck(input)).toEqual({ count: -1, readFail: true });
  });
});
