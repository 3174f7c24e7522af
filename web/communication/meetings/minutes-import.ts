// Minutes loaded from a document through the text extraction chunk, cut to the minutes limit.
import { loadTemplateExtraction } from "../../documents/extract/load";
import { sourceFormat, type SourceFormat } from "../../documents/extract/source-format";
import { MINUTES_LIMIT } from "./rules";

export type MinutesImport =
  | { kind: "text"; text: string; truncated: boolean; title: string }
  | { kind: "unsupported" | "empty" | "pdfNoText" | "staleChunk" };

const MINUTES_FORMATS: readonly SourceFormat[] = ["docx", "pdf", "txt", "hwp", "hwpx"];
const titleOf = (name: string) => name.replace(/\.[^.]+$/, "");

export async function importMinutes(file: File, load = loadTemplateExtraction): Promise<MinutesImport> {
  const format = sourceFormat(file.name);
  if (!format || !MINUTES_FORMATS.includes(format)) return { kind: "unsupported" };
  let extraction: Awaited<ReturnType<typeof load>>;
  try {
    extraction = await load();
  } catch {
    return { kind: "staleChunk" };
  }
  const extracted = await extraction.extractSourceText(file).catch(() => null);
  if (!extracted) return { kind: "unsupported" };
  const text = extracted.text.replace(/^\uFEFF/, "");
  if (!text.trim()) return { kind: extracted.format === "pdf" ? "pdfNoText" : "empty" };
  return { kind: "text", text: text.slice(0, MINUTES_LIMIT), truncated: text.length > MINUTES_LIMIT, title: titleOf(file.name) };
}
