// What template text extraction reads, by the file's extension, and its text rules shared by
// the formats.
export type SourceFormat = "docx" | "xlsx" | "pdf" | "txt" | "hwpx" | "hwp";

export interface ExtractedSource {
  format: SourceFormat;
  text: string;
  bytes: Uint8Array;
}

const FORMATS: readonly SourceFormat[] = ["docx", "xlsx", "pdf", "txt", "hwpx", "hwp"];

export function sourceFormat(fileName: string): SourceFormat | null {
  const extension = /\.([^.]+)$/.exec(fileName)?.[1]?.toLowerCase();
  return FORMATS.find((format) => format === extension) ?? null;
}

/** Paragraphs split at blank lines, each one's wrapped lines joined into one. */
export function collapseLineWraps(text: string): string {
  return text
    .replace(/\r\n?/g, "\n")
    .split(/\n{2,}/)
    .map((piece) => piece.replace(/\s+/g, " ").trim())
    .filter(Boolean)
    .join("\n");
}
