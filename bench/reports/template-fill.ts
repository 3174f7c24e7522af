// Prints filling a 40-page HWPX form (a 500-row table with 60 photos, labels and section
// texts) against unzipping, parsing, serialising and zipping the same package unchanged, in
// the same run (target: at most 3x).
import { DOMParser as XmlDomParser, XMLSerializer as XmlDomSerializer } from "@xmldom/xmldom";
import { zipSync, type Zippable } from "fflate";
import { readArchive } from "../../web/documents/extract/archive";
import { parseXml } from "../../web/documents/extract/xml";
import { fillPackage } from "../../web/reports/fill/package";
import { b64, hp, hsection, htable, hwpxPackage, PNG_1x1 } from "../../web/reports/fill/testPackages";
import type { FillItem } from "../../web/reports/fill/types";
import { bestMs, finish, report } from "../support/measure";

const PAGES = 40;
const ROWS = 500;
const PHOTOS = 60;
const ROUNDS = 5;

globalThis.DOMParser ??= XmlDomParser as unknown as typeof DOMParser;
globalThis.XMLSerializer ??= XmlDomSerializer as unknown as typeof XMLSerializer;

function form(): Uint8Array {
  const pages = Array.from({ length: PAGES }, (_, page) =>
    hp("", page > 0) + hp(`${page + 1}. 점검 항목 ${page + 1}`) + Array.from({ length: 18 }, (_, i) => hp(`${page + 1}-${i + 1} 점검 내용 문단 ${i} 은 현장 상태를 적습니다`)).join(""),
  );
  const table = hp("손상 현황은 아래 표와 같습니다") + htable([["번호", "내용", "사진"], ["1", "예시", "[pic]"], ["합계", "", ""]]);
  return hwpxPackage(hsection(hp("공사명 : 미정") + table + pages.join("")));
}

async function main(): Promise<void> {
  const bytes = form();
  const packageB64 = b64(bytes);
  const photo = { bytes: PNG_1x1, format: "png" as const, width: 400, height: 300 };
  const items: FillItem[] = [
    { anchor: "공사명", value: "노르베인 신축공사", overwrite: true },
    {
      anchor: "손상 현황은 아래 표와", value: `${ROWS}건`,
      table: { head: ["번호", "내용", "사진"], rows: Array.from({ length: ROWS }, (_, i) => [String(i + 1), `균열 ${i + 1}`, "진행"]) },
      photos: Array.from({ length: ROWS }, (_, i) => (i < PHOTOS ? photo : null)),
    },
    ...Array.from({ length: PAGES }, (_, page) => ({ anchor: `${page + 1}-1 점검 내용 문단 0 은 현장`, value: `${page + 1}쪽 점검 결과` })),
  ];
  const filled = await bestMs(ROUNDS, () => fillPackage(packageB64, "hwpx", items));
  const plain = await bestMs(ROUNDS, () => {
    const files = readArchive(Buffer.from(packageB64, "base64"), () => true);
    const out: Zippable = {};
    for (const [name, data] of files) {
      out[name] = name.endsWith(".xml") ? new TextEncoder().encode(new XMLSerializer().serializeToString(parseXml(data, name))) : data;
    }
    zipSync(out);
  });
  const ratio = filled / plain;
  report(`HWPX form fill, ${PAGES} pages, ${ROWS} rows, ${PHOTOS} photos`, ratio, "≤ 3×", ratio <= 3, `${filled.toFixed(0)} ms against ${plain.toFixed(0)} ms`);
  finish();
}

void main();
