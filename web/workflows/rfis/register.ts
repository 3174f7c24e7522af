// The RFI register: the filtered, sorted rows on screen as CSV.
import { csvText } from "../../core/csv";
import { dictionaryFor } from "../../text/dictionary";
import { downloadRegister, registerFileName } from "../records/filters";
import { normalizePriority, normalizeRfiStatus, registerDate } from "../status";
import type { Rfi } from "./types";

const COLUMNS = ["number", "subject", "status", "priority", "ball", "discipline", "due", "created"] as const;

export function buildRfiRegisterCsv(rfis: readonly Rfi[], lang: unknown, nameOf: (userId: string) => string): string {
  const text = dictionaryFor(lang).rfi;
  const header = [...COLUMNS.map((column) => text.columns[column]), text.detail.answer];
  const rows = rfis.map((rfi) => [
    String(rfi.number),
    rfi.subject,
    text.status[normalizeRfiStatus(rfi.status)],
    text.priority[normalizePriority(rfi.priority)],
    rfi.ball_in_court ? nameOf(rfi.ball_in_court) : text.unassigned,
    rfi.discipline || text.none,
    registerDate(rfi.due_date),
    registerDate(rfi.created_at),
    rfi.answer ?? "",
  ]);
  return csvText([header, ...rows]);
}

export const rfiRegisterFileName = (date?: Date): string => registerFileName("RFI_", date);

export function downloadRfiRegister(rfis: readonly Rfi[], lang: unknown, nameOf: (userId: string) => string): void {
  downloadRegister(buildRfiRegisterCsv(rfis, lang, nameOf), "RFI_");
}
