// How the inbox page shows its rows: the four sections in order and each row's texts.
import type { Lang } from "../../text/language";
import { DICTIONARIES } from "../../text/dictionary";
import { INBOX_CATEGORIES, type InboxCategory, type InboxItem } from "./service";

export interface InboxSection {
  category: InboxCategory;
  items: InboxItem[];
}

export const inboxSections = (items: readonly InboxItem[]): InboxSection[] =>
  INBOX_CATEGORIES.map((category) => ({ category, items: items.filter((i) => i.category === category) }));

/** An item's status in the reader's language; a value the dictionary lacks reads with spaces. */
export const statusText = (status: string, lang: Lang): string =>
  (Object.hasOwn(DICTIONARIES[lang].home.inboxStatus, status) && DICTIONARIES[lang].home.inboxStatus[status]) || status.replaceAll("_", " ");

export function formatDueAt(dueAt: string | null, lang: Lang): string {
  if (!dueAt) return "";
  const time = new Date(dueAt);
  if (Number.isNaN(time.getTime())) return "";
  return time.toLocaleString(lang === "en" ? "en-US" : "ko-KR", {
    year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit",
  });
}

/** What a row of "my actions" lets its owner do from the inbox. */
export function inboxRowAction(item: InboxItem): "approve" | "accept" | null {
  if (item.category !== "my_actions") return null;
  if (item.itemType === "approval_request") return "approve";
  if (item.itemType === "action" && item.status === "assigned") return "accept";
  return null;
}
