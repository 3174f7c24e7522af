// The drawing's title block (표제란): its defaults, required fields and preview rows. It lives in
// the editor's memory only and starts afresh each time the editor opens.
import { formatLocalDate } from "../../core/local-date";

export const DISCIPLINES = [
  { id: "architecture", label: "건축" },
  { id: "structure", label: "구조" },
  { id: "mechanical", label: "기계설비" },
  { id: "electrical", label: "전기" },
  { id: "firefighting", label: "소방" },
  { id: "civil", label: "토목" },
] as const;
export type Discipline = (typeof DISCIPLINES)[number]["id"];

export const SHEET_SIZES = ["A0", "A1", "A2", "A3", "A4"] as const;
export type SheetSize = (typeof SHEET_SIZES)[number];

export interface TitleBlock {
  projectName: string;
  drawingNumber: string;
  drawingTitle: string;
  discipline: Discipline;
  revision: string;
  scale: string;
  date: string;
  drawnBy: string;
  checkedBy?: string;
  approvedBy?: string;
  sheetSize: SheetSize;
}


export function defaultTitleBlock(overrides: Partial<TitleBlock> = {}, now = new Date()): TitleBlock {
  return {
    projectName: "",
    drawingNumber: "",
    drawingTitle: "",
    discipline: "architecture",
    revision: "0",
    scale: "1:100",
    date: formatLocalDate(now),
    drawnBy: "",
    sheetSize: "A1",
    ...overrides,
  };
}

const REQUIRED: readonly (readonly [keyof TitleBlock, string])[] = [
  ["projectName", "공사명을 입력해야 합니다."],
  ["drawingNumber", "도면번호를 입력해야 합니다."],
  ["drawingTitle", "도면명을 입력해야 합니다."],
  ["drawnBy", "작성자를 입력해야 합니다."],
];

export function validateTitleBlock(block: Partial<TitleBlock>): { valid: boolean; errors: string[] } {
  const errors = REQUIRED.filter(([field]) => !String(block[field] ?? "").trim()).map(([, message]) => message);
  return { valid: errors.length === 0, errors };
}

export function disciplineLabel(id: string): string {
  return DISCIPLINES.find((d) => d.id === id)?.label ?? id;
}

export function titleBlockRows(block: TitleBlock): { label: string; value: string }[] {
  return [
    { label: "공사명", value: block.projectName },
    { label: "도면명", value: block.drawingTitle },
    { label: "도면번호", value: block.drawingNumber },
    { label: "축척", value: block.scale },
    { label: "분야", value: disciplineLabel(block.discipline) },
    { label: "리비전", value: block.revision },
    { label: "작성일", value: block.date },
    { label: "작성", value: block.drawnBy },
    { label: "검토", value: block.checkedBy ?? "" },
    { label: "승인", value: block.approvedBy ?? "" },
  ];
}
