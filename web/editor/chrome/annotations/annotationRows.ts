// The project's markup rows as the annotations tab lists them: grouped by sheet in the order
// of their first rows.
import type { MarkupLabels } from "../../../markups/markupLabels";
import type { MarkupRow } from "../../../markups/row";
import { rowToMarkup } from "../../../markups/row";
import { takeoffKind, type TakeoffKind } from "../../../markups/takeoff";
import type { Lang } from "../../../text/language";

export interface AnnotationItem {
  key: string;
  annId: string;
  kind: TakeoffKind;
  label: string;
  author: string;
  date: string | null;
  pageIndex: number;
  published: boolean;
}

export interface AnnotationGroup {
  sheetId: string;
  items: AnnotationItem[];
}

const DATE_FORMATS: Record<Lang, Intl.DateTimeFormat> = {
  ko: new Intl.DateTimeFormat("ko-KR", { year: "numeric", month: "long", day: "numeric" }),
  en: new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" }),
};

function dateText(value: unknown, lang: Lang): string | null {
  if (typeof value !== "string" && !(value instanceof Date)) return null;
  const time = new Date(value);
  return Number.isNaN(time.getTime()) ? null : DATE_FORMATS[lang].format(time);
}

export function groupAnnotationRows(
  rows: readonly MarkupRow[],
  memberName: (userId: string) => string | undefined,
  lang: Lang,
  labels: MarkupLabels,
): AnnotationGroup[] {
  const groups = new Map<string, AnnotationGroup>();
  rows.forEach((row, i) => {
    const sheetId = String(row.sheet_id ?? "");
    let group = groups.get(sheetId);
    if (!group) groups.set(sheetId, (group = { sheetId, items: [] }));
    const markup = rowToMarkup(row);
    const payloadLabel = (row.payload as { label?: unknown } | null | undefined)?.label;
    const author = typeof row.author === "string" ? row.author : "";
    const kind = takeoffKind(markup);
    group.items.push({
      key: String(row.id ?? i),
      annId: String(row.ann_id ?? markup.id),
      kind,
      label: typeof payloadLabel === "string" && payloadLabel.trim() ? payloadLabel : labels.kind[kind],
      author: memberName(author) ?? author.slice(0, 8),
      date: dateText(row.created_at, lang),
      pageIndex: typeof row.page_index === "number" ? row.page_index : 0,
      published: row.visibility === "published",
    });
  });
  return [...groups.values()];
}
