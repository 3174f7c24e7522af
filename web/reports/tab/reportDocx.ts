// A template report as a plain Word document: title, period line, and each section's text
// and table, photos in the photo column scaled down to fit.
import { Document, HeadingLevel, ImageRun, Packer, Paragraph, Table, TableCell, TableRow, TextRun, WidthType } from "docx";
import type { FillPhoto } from "../fill/types";
import type { FilledSection } from "../sections/types";
import { photoColumnOf } from "../sections/photoColumn";

export interface ReportDocxInput {
  templateName: string;
  title: string;
  projectName: string;
  periodStart: string;
  periodEnd: string;
  statusLabel: string;
  filled: readonly FilledSection[];
  photos: Record<string, (FillPhoto | null)[]>;
}

const PHOTO_BOX = { width: 190, height: 140 };
const HEADING_SPACE_BEFORE = 240;

/** The photo's size inside the box, never enlarged. */
export function photoSize(photo: Pick<FillPhoto, "width" | "height">): { width: number; height: number } {
  const scale = Math.min(1, PHOTO_BOX.width / photo.width, PHOTO_BOX.height / photo.height);
  return { width: Math.max(1, Math.round(photo.width * scale)), height: Math.max(1, Math.round(photo.height * scale)) };
}

function sectionTable(section: FilledSection, photos: (FillPhoto | null)[] | undefined): Table {
  const head = section.table!.head;
  const photoColumn = photos?.some(Boolean) ? photoColumnOf(head, section.table!.rows, (r) => !!photos[r]) : -1;
  const cell = (children: Paragraph[], span?: number) => new TableCell({ children, ...(span ? { columnSpan: span } : {}) });
  const rows = section.table!.rows.map((row, r) => {
    const photo = photos?.[r];
    return new TableRow({
      children: row.map((text, c) =>
        c === photoColumn && photo
          ? cell([new Paragraph({ children: [new ImageRun({ type: photo.format === "png" ? "png" : "jpg", data: photo.bytes, transformation: photoSize(photo) })] })])
          : cell([new Paragraph(text)], row.length === 1 && head.length > 1 ? head.length : undefined),
      ),
    });
  });
  return new Table({
    width: { size: 100, type: WidthType.PERCENTAGE },
    rows: [new TableRow({ tableHeader: true, children: head.map((h) => cell([new Paragraph({ children: [new TextRun({ text: h, bold: true })] })])) }), ...rows],
  });
}

export async function buildReportDocx(input: ReportDocxInput): Promise<Blob> {
  const body: (Paragraph | Table)[] = [
    new Paragraph({ text: input.templateName, heading: HeadingLevel.TITLE }),
    new Paragraph({ text: input.title, heading: HeadingLevel.HEADING_2 }),
    new Paragraph({ children: [new TextRun({ text: [input.projectName, `${input.periodStart} ~ ${input.periodEnd}`, input.statusLabel].join(" · "), color: "666666" })] }),
  ];
  for (const section of input.filled) {
    body.push(new Paragraph({ text: section.title, heading: HeadingLevel.HEADING_3, spacing: { before: HEADING_SPACE_BEFORE } }));
    for (const line of section.text.split("\n").filter((l) => l.trim())) body.push(new Paragraph(line));
    if (section.table?.head.length) body.push(sectionTable(section, input.photos[section.title]));
  }
  return Packer.toBlob(new Document({ sections: [{ children: body }] }));
}
