// The submittal register: the filtered, sorted rows on screen as CSV.
import { csvText } from "../../core/csv";
import { dictionaryFor } from "../../text/dictionary";
import { downloadRegister, registerFileName } from "../records/filters";
import { normalizeSubmittalStatus, registerDate } from "../status";
import type { Submittal } from "./types";

const COLUMNS = ["number", "title", "type", "status", "ball", "spec"] as const;

export function buildSubmittalRegisterCsv(items: readonly Submittal[], lang: unknown, nameOf: (userId: string) => string): string {
  const text = dictionaryFor(lang).submittal;
  const typeLabel = (type: string) => (Object.hasOwn(text.type, type) ? text.type[type as keyof typeof text.type] : text.type.other);
  const header = [
    ...COLUMNS.map((c) => text.columns[c]),
    text.rev(0).replace(/0$/u, ""),
    text.detail.finalDisposition,
    text.columns.due,
    text.columns.created,
  ];
  const rows = items.map((item) => [
    String(item.number),
    item.title,
    typeLabel(item.submittal_type),
    text.status[normalizeSubmittalStatus(item.status)],
    item.ball_in_court ? nameOf(item.ball_in_court) : text.unassigned,
    item.spec_section || text.none,
    String(item.revision),
    item.final_disposition ? text.disposition[item.final_disposition] : "",
    registerDate(item.due_date),
    registerDate(item.created_at),
  ]);
  return csvText([header, ...rows]);
}

export const submittalRegisterFileName = (date?: Date): string => registerFileName("SUBMITTAL_", date);

export function downloadSubmittalRegister(items: readonly Submittal[], lang: unknown, nameOf: (userId: string) => string): void {
  downloadRegister(buildSubmittalRegisterCsv(items, lang, nameOf), "SUBMITTAL_");
}
