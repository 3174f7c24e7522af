// @vitest-environment node
// Live fill on the engine's handle: our writer's HWP daily report and photo sheet, and an HWPX
// form made here; everything written is read back through the handle.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { openHwpDocument, type HwpDocument } from "../../documents/hwp/hwpBridge";
import { assignSlotPhotos, liveFillHwp } from "./hwpLive";
import { imageSlotKey } from "./imageSlots";
import { hp, hsection, hwpxPackage } from "./testPackages";

const fixture = (name: string) => new Uint8Array(readFileSync(resolve(import.meta.dirname, "../../../engines/hwp/testdata", name)));

async function withDocument<T>(bytes: Uint8Array, use: (doc: HwpDocument) => T): Promise<T> {
  const doc = await openHwpDocument(bytes);
  try {
    return use(doc);
  } finally {
    doc.free();
  }
}

const labelTable = (doc: HwpDocument) => doc.pageTables(0)[0]!;
const JPEG = { bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0xff, 0xd9]), format: "jpeg" as const, width: 800, height: 600 };
const jpegsOn = (doc: HwpDocument, page: number) => (doc.renderPageSvg(page).match(/data:image\/jpeg;base64,\/9j\/4AAQ\/9k=/g) ?? []).length;

describe("live fill on the HWP handle", () => {
  it("writes located paragraphs, keeps a loose match's label, fills label cells and reports what it could not place", async () => {
    const exported = await withDocument(fixture("daily_report.hwp"), (doc) => {
      const result = liveFillHwp(doc, [
        { title: "1. 작업 현황", excerpt: "금일 작업은 계획대로 진행되었다. 특이사항 없음.", value: "철근 배근\n검측 완료" },
        { title: "안전", excerpt: "Safety check: 12 workers, 3 crews on site", value: "20명" },
        { title: "2. 날씨", excerpt: "기상 상황 예시 문장", value: "흐림" },
        { title: "결론", excerpt: "어디에도 없는 결론 문단", value: "끝" },
      ], [{ label: "공사명", value: "한빛 아파트 신축공사" }, { label: "발주처", value: "한빛건설" }]);
      expect(result).toMatchObject({
        applied: ["1. 작업 현황", "안전"],
        notFound: ["결론"],
        skipped: [{ title: "2. 날씨", reason: "alreadyFilled" }],
        labels: [{ label: "공사명", status: "ok" }, { label: "발주처", status: "notFound" }],
      });
      expect(result.locations["1. 작업 현황"]).toMatchObject({ paragraph: { sec: 0, para: 3 }, page: 0, kind: "exact" });
      expect(result.locations["안전"]?.kind).toBe("loose");
      expect(doc.paraText(0, 3)).toBe("철근 배근 검측 완료");
      expect(doc.paraText(0, 4)).toBe("Safety check: 20명");
      expect(doc.cellText(labelTable(doc), 1)).toBe("한빛 아파트 신축공사");
      expect(doc.cellText(labelTable(doc), 5)).toBe("맑음");
      return doc.exportHwp();
    });
    await withDocument(exported, (doc) => {
      expect(doc.paraText(0, 3)).toBe("철근 배근 검측 완료");
      expect(doc.cellText(labelTable(doc), 1)).toBe("한빛 아파트 신축공사");
    });
  });

  it("matches a passage by its label, writes label lines and refuses values it has no colon to put after", async () => {
    const far = "가나다라마바사아자차카타파하 거너더러머버서어저처커터퍼허 고노도로모보소오조초코토포호 : 끝";
    const form = hwpxPackage(hsection(
      hp("공사명 : 미정") + hp("소공사명 : 미정") + hp("공정률 : 30%") + hp("현장 위치 안내 문단에는 구분 기호가 없습니다") + hp(far) + hp("현장명 : 서울 마곡 제3현장"),
    ));
    await withDocument(form, (doc) => {
      const result = liveFillHwp(doc, [
        { title: "공정", excerpt: "공정률 : 예시 값 45%", value: "50%" },
        { title: "위치", excerpt: "현장 위치 안내 문단에는 다른 내용", value: "서울" },
        { title: "먼 콜론", excerpt: "가나다라마바사아자차카타파하 거너더러 다른 문장", value: "x" },
        { title: "현장명", excerpt: "현장명 : 서울 마곡 제3현장", value: "판교 제2테크노밸리 A블록" },
      ], [{ label: "공사명", value: "노르베인 신축공사" }]);
      // A section recognised from a whole label line keeps the label.
      expect(result.locations["현장명"]?.kind).toBe("exact");
      expect(doc.paraText(0, 5)).toBe("현장명 : 판교 제2테크노밸리 A블록");
      expect(result.locations["공정"]?.kind).toBe("label");
      expect(result.skipped).toEqual([{ title: "위치", reason: "noSeparator" }, { title: "먼 콜론", reason: "separatorOutOfRange" }]);
      expect(result.labels).toEqual([{ label: "공사명", status: "ok" }]);
      expect([0, 1, 2, 3].map((p) => doc.paraText(0, p))).toEqual(["공사명 : 노르베인 신축공사", "소공사명 : 미정", "공정률 : 50%", "현장 위치 안내 문단에는 구분 기호가 없습니다"]);
    });
  });

  it("puts each section's photos into the slots from its page to the next photo section's, and saved images back into theirs", async () => {
    await withDocument(fixture("photo_sheet.hwp"), (doc) => {
      const result = liveFillHwp(doc, [
        { title: "대지 1", excerpt: "현장 사진 대지 1", photos: [...Array(7).fill(JPEG), null, JPEG] },
        { title: "대지 3", excerpt: "현장 사진 대지 3", photos: [JPEG] },
      ], []);
      expect(result).toMatchObject({ applied: ["대지 1", "대지 3"], photosPlaced: 9 });
      expect([0, 1, 2].map((page) => jpegsOn(doc, page))).toEqual([6, 2, 1]);
      const last = doc.pageImageSlots(2).at(-1)!;
      expect(assignSlotPhotos(doc, [{ key: imageSlotKey(last), photo: JPEG }, { key: "0:99:0", photo: JPEG }])).toBe(1);
      expect(jpegsOn(doc, 2)).toBe(2);
    });
  });
});
