// The sample drawings and the manual of the public web site, drawn here at build time:
// vector plans with Korean labels (the desktop offline self-test opens /sample.pdf), a
// multi-sheet set, a structural sheet, and the user manual.
import fontkit from "@pdf-lib/fontkit";
import { readFileSync } from "node:fs";
import { PDFDocument, rgb, type PDFFont, type PDFPage } from "pdf-lib";
import type { Plugin } from "vite";

const FONT = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const A3: [number, number] = [1190.55, 841.89];
const A4: [number, number] = [595.28, 841.89];
const MM = 72 / 25.4;
// Fixed dates keep every build's files byte for byte the same.
const STAMP = new Date("2026-01-05T09:00:00Z");
const INK = rgb(0, 0, 0);
const GREY = rgb(0.45, 0.45, 0.45);
const RED = rgb(0.75, 0.1, 0.1);

interface Sheet {
  page: PDFPage;
  font: PDFFont;
}

async function newDocument(title: string): Promise<{ pdf: PDFDocument; font: PDFFont }> {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  // Not subset: pdf-lib's subset of this font loses the Hangul outlines.
  const font = await pdf.embedFont(readFileSync(FONT), { subset: false });
  pdf.setTitle(title);
  pdf.setAuthor("노르베인");
  pdf.setProducer("Norvane");
  pdf.setCreator("Norvane");
  pdf.setCreationDate(STAMP);
  pdf.setModificationDate(STAMP);
  return { pdf, font };
}

const line = (s: Sheet, x1: number, y1: number, x2: number, y2: number, thickness = 0.7, color = INK) =>
  s.page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, thickness, color });
const text = (s: Sheet, value: string, x: number, y: number, size = 9, color = INK) =>
  s.page.drawText(value, { x, y, size, font: s.font, color });
const centred = (s: Sheet, value: string, x: number, y: number, size = 9) =>
  text(s, value, x - s.font.widthOfTextAtSize(value, size) / 2, y - size / 3, size);

function border(s: Sheet, [w, h]: [number, number]): void {
  s.page.drawRectangle({ x: 20, y: 20, width: w - 40, height: h - 40, borderWidth: 1.5, borderColor: INK });
}

function titleBlock(s: Sheet, [w]: [number, number], fields: [string, string][]): void {
  const x = w - 20 - 260;
  const rowHeight = 18;
  fields.forEach(([label, value], i) => {
    const y = 20 + i * rowHeight;
    s.page.drawRectangle({ x, y, width: 260, height: rowHeight, borderWidth: 0.8, borderColor: INK });
    line(s, x + 70, y, x + 70, y + rowHeight, 0.8);
    text(s, label, x + 6, y + 5, 8, GREY);
    text(s, value, x + 76, y + 5, 9);
  });
}

/** A wall between two points as two parallel lines, `t` thick. */
function wall(s: Sheet, x1: number, y1: number, x2: number, y2: number, t: number): void {
  const length = Math.hypot(x2 - x1, y2 - y1);
  const nx = (-(y2 - y1) / length) * (t / 2);
  const ny = ((x2 - x1) / length) * (t / 2);
  line(s, x1 + nx, y1 + ny, x2 + nx, y2 + ny, 1.2);
  line(s, x1 - nx, y1 - ny, x2 - nx, y2 - ny, 1.2);
}

function door(s: Sheet, x: number, y: number, width: number, quarter: 0 | 1 | 2 | 3): void {
  const angle = (quarter * Math.PI) / 2;
  const leafX = x + Math.cos(angle + Math.PI / 2) * width;
  const leafY = y + Math.sin(angle + Math.PI / 2) * width;
  line(s, x, y, leafX, leafY, 0.8);
  const steps = 12;
  for (let i = 0; i < steps; i++) {
    const a = angle + (Math.PI / 2) * (i / steps);
    const b = angle + (Math.PI / 2) * ((i + 1) / steps);
    line(s, x + Math.cos(a) * width, y + Math.sin(a) * width, x + Math.cos(b) * width, y + Math.sin(b) * width, 0.4, GREY);
  }
}

function gridBubble(s: Sheet, label: string, x: number, y: number): void {
  s.page.drawCircle({ x, y, size: 9, borderWidth: 0.8, borderColor: INK });
  centred(s, label, x, y, 8);
}

function dimension(s: Sheet, x1: number, x2: number, y: number, label: string): void {
  line(s, x1, y, x2, y, 0.4);
  for (const x of [x1, x2]) {
    line(s, x, y - 4, x, y + 4, 0.4);
    line(s, x - 3, y - 3, x + 3, y + 3, 0.6);
  }
  centred(s, label, (x1 + x2) / 2, y + 7, 7);
}

// Plan units: millimetres of the building at 1:50 on paper.
const plan = (mm: number) => (mm / 50) * MM;

function floorPlan(s: Sheet, title: string, originX: number, originY: number): void {
  const X = [0, 4200, 8400, 12000].map((v) => originX + plan(v));
  const Y = [0, 3600, 7800].map((v) => originY + plan(v));
  const t = plan(200);
  ["X1", "X2", "X3", "X4"].forEach((name, i) => {
    line(s, X[i]!, Y[0]! - 30, X[i]!, Y[2]! + 30, 0.3, GREY);
    gridBubble(s, name, X[i]!, Y[2]! + 42);
  });
  ["Y1", "Y2", "Y3"].forEach((name, i) => {
    line(s, X[0]! - 30, Y[i]!, X[3]! + 30, Y[i]!, 0.3, GREY);
    gridBubble(s, name, X[0]! - 42, Y[i]!);
  });
  for (const [a, b] of [[0, 1], [1, 2], [2, 3]] as const) {
    dimension(s, X[a]!, X[b]!, Y[0]! - 55, String([4200, 4200, 3600][a]));
  }
  wall(s, X[0]!, Y[0]!, X[3]!, Y[0]!, t);
  wall(s, X[3]!, Y[0]!, X[3]!, Y[2]!, t);
  wall(s, X[3]!, Y[2]!, X[0]!, Y[2]!, t);
  wall(s, X[0]!, Y[2]!, X[0]!, Y[0]!, t);
  wall(s, X[1]!, Y[0]!, X[1]!, Y[2]!, plan(120));
  wall(s, X[2]!, Y[0]!, X[2]!, Y[2]!, plan(120));
  wall(s, X[0]!, Y[1]!, X[1]!, Y[1]!, plan(120));
  wall(s, X[2]!, Y[1]!, X[3]!, Y[1]!, plan(120));
  door(s, X[1]! + plan(300), Y[1]!, plan(900), 0);
  door(s, X[2]! - plan(300), Y[1]! - plan(900), plan(900), 1);
  door(s, X[0]! + plan(600), Y[0]!, plan(900), 0);
  for (const [x, y] of [[X[1]! + plan(1200), Y[2]!], [X[2]! + plan(900), Y[2]!], [X[3]!, Y[0]! + plan(1200)]] as const) {
    const horizontal = y === Y[2];
    const w = plan(1500);
    s.page.drawRectangle({
      x: horizontal ? x : x - t / 2,
      y: horizontal ? y - t / 2 : y,
      width: horizontal ? w : t,
      height: horizontal ? t : w,
      color: rgb(1, 1, 1),
      borderWidth: 0.6,
      borderColor: INK,
    });
  }
  const rooms: [string, string, number, number][] = [
    ["현관", "5.0 m²", (X[0]! + X[1]!) / 2, (Y[0]! + Y[1]!) / 2],
    ["침실 1", "12.6 m²", (X[0]! + X[1]!) / 2, (Y[1]! + Y[2]!) / 2],
    ["거실", "35.3 m²", (X[1]! + X[2]!) / 2, (Y[0]! + Y[2]!) / 2],
    ["욕실", "5.8 m²", (X[2]! + X[3]!) / 2, (Y[0]! + Y[1]!) / 2],
    ["주방", "10.8 m²", (X[2]! + X[3]!) / 2, (Y[1]! + Y[2]!) / 2],
  ];
  for (const [name, area, x, y] of rooms) {
    centred(s, name, x, y + 6, 11);
    centred(s, area, x, y - 8, 8);
  }
  text(s, title, X[0]!, Y[0]! - 95, 14);
  text(s, "축척 1:50", X[0]!, Y[0]! - 112, 9, GREY);
}

function sheetFields(number: string, name: string, scale: string): [string, string][] {
  return [
    ["날짜", "2026-01-05"],
    ["축척", scale],
    ["도면번호", number],
    ["도면명", name],
    ["프로젝트", "노르베인 샘플 주택 신축공사"],
  ];
}

export async function samplePlan(): Promise<Uint8Array> {
  const { pdf, font } = await newDocument("1층 평면도 — 노르베인 샘플");
  const s = { page: pdf.addPage(A3), font };
  border(s, A3);
  floorPlan(s, "1층 평면도", 170, 190);
  text(s, "※ 치수는 mm, 벽체 중심선 기준", 60, 60, 8, GREY);
  titleBlock(s, A3, sheetFields("A-101", "1층 평면도", "1:50"));
  return pdf.save({ useObjectStreams: false });
}

// Elevations and sections at 1:100.
function elevation(s: Sheet, title: string, x0: number, y0: number, widthMm: number, floors: number): void {
  const at100 = (mm: number) => plan(mm) / 2;
  const w = at100(widthMm);
  const storey = at100(3000);
  line(s, x0 - 40, y0, x0 + w + 40, y0, 1.5);
  s.page.drawRectangle({ x: x0, y: y0, width: w, height: storey * floors, borderWidth: 1.2, borderColor: INK });
  for (let f = 0; f < floors; f++) {
    line(s, x0, y0 + storey * f, x0 + w, y0 + storey * f, 0.5, GREY);
    for (let i = 0; i < 3; i++) {
      s.page.drawRectangle({ x: x0 + at100(900 + i * 3800), y: y0 + storey * f + at100(900), width: at100(1500), height: at100(1200), borderWidth: 0.7, borderColor: INK });
    }
    text(s, `${f + 1}F  FL+${(f * 3000).toLocaleString("en")}`, x0 + w + 12, y0 + storey * f + 3, 7, GREY);
  }
  text(s, `지붕 FL+${(floors * 3000).toLocaleString("en")}`, x0 + w + 12, y0 + storey * floors + 3, 7, GREY);
  text(s, title, x0, y0 - 40, 14);
}

export async function sampleSet(): Promise<Uint8Array> {
  const { pdf, font } = await newDocument("건축 도면 세트 — 노르베인 샘플");
  const sheets: [string, string, (s: Sheet) => void][] = [
    ["A-101", "1층 평면도", (s) => floorPlan(s, "1층 평면도", 170, 190)],
    ["A-102", "2층 평면도", (s) => floorPlan(s, "2층 평면도", 170, 190)],
    ["A-201", "정면도", (s) => elevation(s, "정면도", 200, 200, 12000, 2)],
    ["A-301", "단면도 A-A'", (s) => {
      elevation(s, "단면도 A-A'", 200, 200, 7800, 2);
      text(s, "철근콘크리트 슬래브 t=200", 205, 290, 8, RED);
    }],
  ];
  for (const [number, name, draw] of sheets) {
    const s = { page: pdf.addPage(A3), font };
    border(s, A3);
    draw(s);
    titleBlock(s, A3, sheetFields(number, name, number.startsWith("A-1") ? "1:50" : "1:100"));
  }
  return pdf.save({ useObjectStreams: false });
}

export async function sampleStructure(): Promise<Uint8Array> {
  const { pdf, font } = await newDocument("구조 평면도 — 노르베인 샘플");
  const s = { page: pdf.addPage(A3), font };
  border(s, A3);
  // 1:200
  const X = [0, 6000, 12000, 18000].map((v) => 160 + plan(v) / 4);
  const Y = [0, 7200, 14400].map((v) => 180 + plan(v) / 4);
  ["X1", "X2", "X3", "X4"].forEach((n, i) => {
    line(s, X[i]!, Y[0]! - 25, X[i]!, Y[2]! + 25, 0.3, GREY);
    gridBubble(s, n, X[i]!, Y[2]! + 37);
  });
  ["Y1", "Y2", "Y3"].forEach((n, i) => {
    line(s, X[0]! - 25, Y[i]!, X[3]! + 25, Y[i]!, 0.3, GREY);
    gridBubble(s, n, X[0]! - 37, Y[i]!);
  });
  const column = 10;
  for (const x of X) for (const y of Y) s.page.drawRectangle({ x: x - column / 2, y: y - column / 2, width: column, height: column, color: INK });
  for (const y of Y) for (let i = 0; i < 3; i++) {
    wall(s, X[i]! + column / 2, y, X[i + 1]! - column / 2, y, 5);
    centred(s, y === Y[1] ? "G2 400×700" : "G1 400×600", (X[i]! + X[i + 1]!) / 2, y + 10, 7);
  }
  for (const x of X) for (let j = 0; j < 2; j++) {
    wall(s, x, Y[j]! + column / 2, x, Y[j + 1]! - column / 2, 5);
    text(s, "B1 300×500", x + 6, (Y[j]! + Y[j + 1]!) / 2, 7);
  }
  for (let i = 0; i < 3; i++) for (let j = 0; j < 2; j++) centred(s, "S1 t=200", (X[i]! + X[i + 1]!) / 2 + 20, (Y[j]! + Y[j + 1]!) / 2 - 30, 8);
  text(s, "2층 구조 평면도", X[0]!, 120, 14);
  const notes = ["콘크리트 fck = 27 MPa", "철근 SD400 (D19 이상 SD500)", "기둥 C1 500×500, 주근 12-D22, 띠철근 D10@150"];
  notes.forEach((note, i) => text(s, `${i + 1}. ${note}`, 780, 760 - i * 14, 8));
  text(s, "일반 사항", 780, 780, 10);
  titleBlock(s, A3, sheetFields("S-201", "2층 구조 평면도", "1:200"));
  return pdf.save({ useObjectStreams: false });
}

const MANUAL: [string, string[]][] = [
  ["노르베인 사용 설명서", [
    "노르베인은 건설 현장 팀이 도면을 열고, 표시하고, 재고, 함께 검토하는 도구입니다.",
    "웹 브라우저, 데스크톱 앱, 태블릿에서 같은 프로젝트를 이어서 다룰 수 있습니다.",
    "이 설명서는 처음 쓰는 분이 도면 한 장을 올려 마크업하고 물량을 산출하기까지의 순서를 안내합니다.",
  ]],
  ["1. 시작하기", [
    "이메일로 가입하거나 회사 계정으로 로그인합니다. 로그인 없이 쓰려면 로컬 모드(/local)를 엽니다.",
    "대시보드에서 새 프로젝트를 만들고 이름과 현장 주소를 적습니다.",
    "프로젝트 구성원은 초대 링크로 부를 수 있으며, 역할(관리자·편집자·열람자)에 따라 할 수 있는 일이 정해집니다.",
  ]],
  ["2. 도면 올리기와 열기", [
    "PDF, 이미지(PNG·JPG), DXF, IFC, HWP·HWPX, DOCX 파일을 프로젝트에 끌어다 놓습니다.",
    "같은 도면번호의 파일을 다시 올리면 새 개정판으로 이어지고, 이전 개정판은 그대로 남습니다.",
    "도면을 누르면 편집기가 열립니다. 휠로 확대·축소하고, 끌어서 이동합니다.",
  ]],
  ["3. 마크업", [
    "도구 모음에서 선, 사각형, 원, 구름, 화살표, 글자, 사진 핀을 골라 도면 위에 그립니다.",
    "레이어로 분야(건축·구조·설비)를 나누고, 색과 선 굵기는 스타일 패널에서 바꿉니다.",
    "마크업은 자동으로 저장되며, 게시하기 전까지는 나에게만 보입니다.",
  ]],
  ["4. 축척 보정과 측정", [
    "축척 도구로 도면 위 알고 있는 길이의 두 점을 찍고 실제 길이를 입력합니다.",
    "보정한 뒤에는 길이, 면적, 개수 도구가 실제 단위(mm·m·m²)로 값을 보여 줍니다.",
    "측정값은 물량 목록에 모이고, CSV나 PDF 보고서로 내보낼 수 있습니다.",
  ]],
  ["5. 개정 비교", [
    "두 개정판을 골라 비교하면 지워진 부분은 빨강, 새로 생긴 부분은 파랑으로 겹쳐 보입니다.",
    "바뀐 영역 목록에서 항목을 누르면 그 자리로 이동합니다.",
  ]],
  ["6. 함께 일하기", [
    "같은 도면을 연 사람의 커서와 마크업이 실시간으로 보입니다.",
    "RFI, 제출물, 이슈를 도면 위치에 연결해 만들고, 담당자와 기한을 정합니다.",
    "공유 링크로 외부 협력사에게 도면 한 장을 보여 줄 수 있습니다. 링크는 기한이 지나면 닫힙니다.",
  ]],
  ["7. 오프라인에서", [
    "도면 카드의 핀을 누르면 그 도면이 기기에 저장되어 인터넷 없이도 열립니다.",
    "오프라인에서 한 마크업은 다시 연결되면 서버로 보내지며, 충돌은 덮어쓰지 않고 따로 보존됩니다.",
  ]],
  ["8. 문제가 생겼을 때", [
    "도움말 메뉴의 진단 기록 저장으로 최근 기록을 파일로 남겨 담당자에게 보내 주세요.",
    "기록에는 비밀번호와 토큰이 담기지 않습니다.",
  ]],
];

function wrap(font: PDFFont, value: string, size: number, width: number): string[] {
  const lines: string[] = [];
  let current = "";
  for (const word of value.split(" ")) {
    const next = current ? `${current} ${word}` : word;
    if (font.widthOfTextAtSize(next, size) > width && current) {
      lines.push(current);
      current = word;
    } else current = next;
  }
  if (current) lines.push(current);
  return lines;
}

export async function userManual(): Promise<Uint8Array> {
  const { pdf, font } = await newDocument("노르베인 사용 설명서");
  let page = pdf.addPage(A4);
  let y = A4[1] - 70;
  const margin = 60;
  for (const [heading, paragraphs] of MANUAL) {
    if (y < 200) {
      page = pdf.addPage(A4);
      y = A4[1] - 70;
    }
    page.drawText(heading, { x: margin, y, size: heading === MANUAL[0]![0] ? 22 : 15, font, color: rgb(0.05, 0.62, 0.43) });
    y -= 30;
    for (const paragraph of paragraphs) {
      for (const row of wrap(font, paragraph, 10.5, A4[0] - 2 * margin)) {
        page.drawText(row, { x: margin, y, size: 10.5, font });
        y -= 16;
      }
      y -= 8;
    }
    y -= 14;
  }
  pdf.getPages().forEach((p, i) => p.drawText(`${i + 1}`, { x: A4[0] / 2 - 3, y: 30, size: 9, font, color: GREY }));
  return pdf.save({ useObjectStreams: false });
}

const DOCUMENTS: Record<string, () => Promise<Uint8Array>> = {
  "sample.pdf": samplePlan,
  "sample-multi.pdf": sampleSet,
  "sample-struct.pdf": sampleStructure,
  "norvane-manual.pdf": userManual,
};

/** Writes the sample drawings and the manual into the build at the site's root. */
export function publicDocuments(): Plugin {
  return {
    name: "norvane-public-documents",
    apply: "build",
    async generateBundle() {
      for (const [fileName, make] of Object.entries(DOCUMENTS)) {
        this.emitFile({ type: "asset", fileName, source: await make() });
      }
    },
  };
}
