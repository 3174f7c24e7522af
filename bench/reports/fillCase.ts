// The form-fill benchmark's case, shared by its Node run and its page: the fill items for a
// 40-page form with a 500-row table and 60 photos, and the unchanged round trip it is held against.
import { zipSync, type Zippable } from "fflate";
import { readArchive } from "../../web/documents/extract/archive";
import { parseXml } from "../../web/documents/extract/xml";
import { fillPackage } from "../../web/reports/fill/package";
import type { FillItem } from "../../web/reports/fill/types";
import { bestMs } from "../support/measure";

export const PAGES = 40;
export const ROWS = 500;
export const PHOTOS = 60;
const ROUNDS = 5;

function fillItems(photoBytes: Uint8Array): FillItem[] {
  const photo = { bytes: photoBytes, format: "png" as const, width: 400, height: 300 };
  return [
    { anchor: "공사명", value: "노르베인 신축공사", overwrite: true },
    {
      anchor: "손상 현황은 아래 표와", value: `${ROWS}건`,
      table: { head: ["번호", "내용", "사진"], rows: Array.from({ length: ROWS }, (_, i) => [String(i + 1), `균열 ${i + 1}`, "진행"]) },
      photos: Array.from({ length: ROWS }, (_, i) => (i < PHOTOS ? photo : null)),
    },
    ...Array.from({ length: PAGES }, (_, page) => ({ anchor: `${page + 1}-1 점검 내용 문단 0 은 현장`, value: `${page + 1}쪽 점검 결과` })),
  ];
}

function fromBase64(data: string): Uint8Array {
  const text = atob(data);
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

/** The best of five fills and of five unchanged round trips (unzip, parse, serialise, zip), in milliseconds. */
export async function measureFill(packageB64: string, photoB64: string): Promise<{ filled: number; plain: number }> {
  const items = fillItems(fromBase64(photoB64));
  const fill = () => fillPackage(packageB64, "hwpx", items);
  const roundTrip = () => {
    const files = readArchive(fromBase64(packageB64), () => true);
    const out: Zippable = {};
    for (const [name, data] of files) {
      out[name] = name.endsWith(".xml") ? new TextEncoder().encode(new XMLSerializer().serializeToString(parseXml(data, name))) : data;
    }
    zipSync(out);
  };
  // One unmeasured run of each, so neither is timed while the other warmed the parser for it.
  await fill();
  roundTrip();
  return { filled: await bestMs(ROUNDS, fill), plain: await bestMs(ROUNDS, roundTrip) };
}
