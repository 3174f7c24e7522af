// Prints filling a 40-page HWPX form (a 500-row table with 60 photos, labels and section
// texts) against unzipping, parsing, serialising and zipping the same package unchanged, in
// the same run (target: at most 3x). The target holds in Chromium, where the engine runs;
// the same case under Node with xmldom is printed beside it.
import { resolve } from "node:path";
import { DOMParser as XmlDomParser, XMLSerializer as XmlDomSerializer } from "@xmldom/xmldom";
import { openDocumentPage } from "../../tests/support/document-page";
import { b64, hp, hsection, htable, hwpxPackage, PNG_1x1 } from "../../web/reports/fill/testPackages";
import { finish, report } from "../support/measure";
import { measureFill, PAGES, PHOTOS, ROWS } from "./fillCase";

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
  const packageB64 = b64(form());
  const photoB64 = b64(PNG_1x1);
  const name = `HWPX form fill, ${PAGES} pages, ${ROWS} rows, ${PHOTOS} photos`;
  const opened = await openDocumentPage(resolve(import.meta.dirname, "template-fill-page"));
  try {
    const page = await opened.page.evaluate(([pkg, photo]) => window.measureFill!(pkg!, photo!), [packageB64, photoB64]);
    const ratio = page.filled / page.plain;
    report(`${name}, in Chromium`, ratio, "≤ 3×", ratio <= 3, `${page.filled.toFixed(0)} ms against ${page.plain.toFixed(0)} ms`);
  } finally {
    await opened.close();
  }
  const node = await measureFill(packageB64, photoB64);
  console.log(`${name}, under Node with xmldom: ${(node.filled / node.plain).toFixed(2)}×  [${node.filled.toFixed(0)} ms against ${node.plain.toFixed(0)} ms]`);
  finish();
}

void main();
