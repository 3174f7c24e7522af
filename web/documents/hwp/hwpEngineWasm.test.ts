// The WebAssembly engine behind the bridge, on the documents our writer made: a daily report
// filled and exported both ways, a photo sheet's slots filled, damaged files refused.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { crc32, deflateRawSync, inflateRawSync } from "node:zlib";
import { unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { openHwpDocument, type HwpDocument } from "./hwpBridge";
import { loadWasmHwpEngine } from "./hwpEngineWasm";

const fixture = (name: string) =>
  new Uint8Array(readFileSync(resolve(import.meta.dirname, "../../../engines/hwp/testdata", name)));

async function withDocument<T>(bytes: Uint8Array, use: (doc: HwpDocument) => T | Promise<T>): Promise<T> {
  const doc = await openHwpDocument(bytes);
  try {
    return await use(doc);
  } finally {
    doc.free();
  }
}


interface ZipPart {
  name: string;
  data: Uint8Array;
  // The entry's deflated bytes as stored (stored uncompressed when absent).
  packed?: Uint8Array;
  // The uncompressed size the headers claim (the data's own by default).
  claimedSize?: number;
}

// A ZIP whose entries carry whatever deflated bytes a case needs, damaged ones included.
function zipOf(parts: readonly ZipPart[]): Uint8Array {
  const chunks: Buffer[] = [];
  const directory: Buffer[] = [];
  let offset = 0;
  for (const part of parts) {
    const name = Buffer.from(part.name);
    const body = part.packed ?? part.data;
    const shared = Buffer.alloc(26);
    shared.writeUInt16LE(20, 0);
    shared.writeUInt16LE(part.packed ? 8 : 0, 4);
    shared.writeUInt16LE(0x21, 8);
    shared.writeUInt32LE(crc32(part.data), 10);
    shared.writeUInt32LE(body.length, 14);
    shared.writeUInt32LE(part.claimedSize ?? part.data.length, 18);
    shared.writeUInt16LE(name.length, 22);
    const local = Buffer.concat([Buffer.from([0x50, 0x4b, 3, 4]), shared, name, body]);
    const tail = Buffer.alloc(16);
    tail.writeUInt32LE(offset, 12);
    directory.push(Buffer.concat([Buffer.from([0x50, 0x4b, 1, 2, 20, 0]), shared, tail.subarray(2), name]));
    chunks.push(local);
    offset += local.length;
  }
  const dir = Buffer.concat(directory);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(parts.length, 8);
  end.writeUInt16LE(parts.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...chunks, dir, end]));
}

const labelTable = (doc: HwpDocument) => doc.pageTables(0)[0]!;

describe("HWP engine in WebAssembly", () => {
  it("loads again after a failed download instead of staying broken", async () => {
    await expect(loadWasmHwpEngine(async () => Promise.reject(new Error("network down")))).rejects.toThrow("network down");
    const engine = await loadWasmHwpEngine();
    expect(engine.pageCount(engine.open(fixture("daily_report.hwpx")))).toBe(1);
  });

  it.each(["daily_report.hwp", "daily_report_plain.hwp", "daily_report.hwpx"])(
    "fills %s and keeps the fill through both exports",
    async (name) => {
      const exported = await withDocument(fixture(name), (doc) => {
        expect(doc.pageCount).toBe(1);
        expect(doc.sectionCount).toBe(1);
        expect(doc.paraText(0, 1)).toBe("공 사 일 보");
        expect(doc.paraText(0, 1, 2)).toBe("공 ");
        expect(doc.paraText(0, 99)).toBeNull();
        expect(doc.pageOfPara(0, 3)).toBe(0);
        const table = labelTable(doc);
        expect([table.rowCount, table.colCount, table.stableIndex, table.cells.length]).toEqual([4, 2, 0, 8]);
        expect(doc.cellText(table, 6)).toBe("작업내용");
        expect(doc.replaceCellText(table, 7, "철근 배근 검측")).toBe(true);
        expect(doc.replaceParaText(0, 3, "금일 특이사항 없음")).toBe(true);
        expect(doc.pageTextRuns(0).some((r) => r.text === "철근 배근 검측")).toBe(true);
        expect(doc.renderPageSvg(0)).toContain(">금일 특이사항 없음</text>");
        return [doc.exportHwp(), doc.exportHwpx()];
      });
      for (const bytes of exported) {
        await withDocument(bytes, (doc) => {
          expect(doc.cellText(labelTable(doc), 7)).toBe("철근 배근 검측");
          expect(doc.paraText(0, 3)).toBe("금일 특이사항 없음");
          expect(doc.cellText(labelTable(doc), 0)).toBe("공사명");
        });
      }
    },
  );

  it("fills the photo sheet's six slots per page and finds its labels", async () => {
    const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0xff, 0xd9]);
    const exported = await withDocument(fixture("photo_sheet.hwpx"), (doc) => {
      expect(doc.pageCount).toBe(3);
      for (let page = 0; page < 3; page++) {
        const slots = doc.pageImageSlots(page);
        expect(slots).toHaveLength(6);
        expect(slots.map((s) => s.y)).toEqual([...slots.map((s) => s.y)].sort((a, b) => a - b));
        expect(doc.pageTables(page)[0]!.stableIndex).toBe(page);
      }
      const [first] = doc.pageImageSlots(1);
      expect(doc.assignPicture(first!, jpeg, 800, 600, "jpg")).toBe(true);
      expect(doc.assignPicture({ ...first!, controlIdx: 5 }, jpeg, 800, 600, "jpg")).toBe(false);
      expect(doc.cellText(doc.pageTables(0)[0]!, 4)).toBe("조사번호");
      return doc.exportHwp();
    });
    await withDocument(exported, (doc) => {
      expect(doc.pageImageSlots(1)).toHaveLength(6);
      expect(doc.renderPageSvg(1)).toContain("data:image/jpeg;base64,/9j/4AAQ/9k=");
    });
  });

  it("reads a run of paragraphs in one call as it reads them one at a time", async () => {
    const engine = await loadWasmHwpEngine();
    const oneByOne = (doc: number, path: number[], limit: number) => {
      const texts: string[] = [];
      for (let at = path.at(-1)!; ; at++) {
        const text = engine.paraText(doc, [...path.slice(0, -1), at], limit);
        if (text === null) return texts;
        texts.push(text);
      }
    };
    for (const [name, paths] of [
      ["assorted.hwpx", [[0, 0], [0, 1], [1, 0], [1, 5]]],
      ["daily_report.hwp", [[0, 0], [0, 2, 0, 6, 0], [0, 2, 0, 99, 0]]],
    ] as const) {
      const doc = engine.open(fixture(name));
      try {
        for (const path of paths)
          for (const limit of [8000, 3]) {
            const expected = oneByOne(doc, [...path], limit);
            expect(engine.paraTexts(doc, path, 1000, limit)).toEqual(expected);
            expect(engine.paraTexts(doc, path, 2, limit)).toEqual(expected.slice(0, 2));
          }
        expect(engine.paraTexts(doc, [0, 0], 0, 10)).toEqual([]);
      } finally {
        engine.close(doc);
      }
    }
  });

  it("reads tables nested in cells and two sections", async () => {
    await withDocument(fixture("assorted.hwpx"), (doc) => {
      expect(doc.sectionCount).toBe(2);
      expect(doc.pageTables(0)).toHaveLength(1);
      expect(doc.paraText(0, 2, 8000)).toHaveLength(8000);
      expect(doc.paraText(1, 1)).toBe("두 번째 구역");
      expect(doc.pageOfPara(1, 1)).toBe(doc.pageCount - 1);
    });
  });

  it("inflates inside the module as zlib does, and refuses the streams zlib refuses", async () => {
    const entries = Object.entries(unzipSync(fixture("daily_report.hwpx")));
    const section = entries.find(([name]) => name === "Contents/section0.xml")![1];
    const packed = deflateRawSync(section);
    const withSection = (changed: Partial<ZipPart>) =>
      zipOf(entries.map(([name, data]) =>
        name === "mimetype" ? { name, data }
          : name === "Contents/section0.xml" ? { name, data, packed, ...changed }
          : { name, data, packed: deflateRawSync(data) }));
    await withDocument(withSection({}), (doc) => expect(doc.paraText(0, 1)).toBe("공 사 일 보"));
    const cases = [
      { name: "truncated", changed: { packed: packed.subarray(0, packed.length >> 1) }, error: "compressed stream is truncated" },
      // The first block's type is the reserved one.
      { name: "damaged", changed: { packed: Uint8Array.of(0x07, ...packed.subarray(1)) }, error: "compressed stream is damaged" },
      { name: "larger than it claims", changed: { claimedSize: 100 }, error: "compressed stream expands past its limit" },
    ];
    for (const c of cases) {
      const stream = c.changed.packed ?? packed;
      expect(() => inflateRawSync(stream, { maxOutputLength: c.changed.claimedSize ?? 1 << 20 }), c.name).toThrow();
      await expect(openHwpDocument(withSection(c.changed)), c.name).rejects.toThrow(c.error);
    }
  });

  it("refuses damaged files with the engine's message", async () => {
    const hwp = fixture("daily_report.hwp");
    await expect(openHwpDocument(hwp.subarray(0, 1000))).rejects.toThrow(/compound file/);
    await expect(openHwpDocument(new Uint8Array([1, 2, 3]))).rejects.toThrow("not an HWP or HWPX document");
    const hwpx = fixture("daily_report.hwpx").slice();
    hwpx[60] = hwpx[60]! ^ 0xff;
    await expect(openHwpDocument(hwpx)).rejects.toThrow(/ZIP|compressed/);
  });
});
