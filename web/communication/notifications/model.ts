// What a notification row means on screen: its kind, where it leads, its reference line and
// the bell's mark. Pure functions of the rows and the texts.
import type { Dictionary } from "../../text/dictionary";
import { parseMentions } from "../mentions/mentions";

export type NotificationTexts = Dictionary["notifications"];

export const NOTIFICATION_KINDS = [
  "created", "assignee", "status", "reopened", "due", "mention", "dm", "ball", "answered", "reviewer", "review",
  "disposition", "revised", "voided", "external", "sheet_version", "change_notification",
] as const;
export type NotificationKind = (typeof NOTIFICATION_KINDS)[number];

export const KIND_COLORS: Readonly<Record<NotificationKind, string>> = {
  created: "#3b82f6",
  assignee: "#6e56cf",
  ball: "#6e56cf",
  status: "#f59e0b",
  review: "#f59e0b",
  reopened: "#ef4444",
  due: "#d97706",
  revised: "#d97706",
  mention: "#0e9f6e",
  dm: "#0e9f6e",
  answered: "#0d9488",
  disposition: "#0d9488",
  reviewer: "#6366f1",
  external: "#0ea5e9",
  voided: "#6b7280",
  sheet_version: "#8b5cf6",
  change_notification: "#2563eb",
};

export interface NotificationRow {
  id: string;
  kind: string | null;
  project_id: string | null;
  created_at: string;
  read_at: string | null;
  plan_sheet_id: string | null;
  sheet_id: string | null;
  issue_id: string | null;
  rfi_id: string | null;
  submittal_id: string | null;
  channel_id: string | null;
  message_id: string | null;
  plan_recipient_id: string | null;
  plan_subject: string | null;
  plan_body: string | null;
}

export type TargetKind = "sheet" | "issue" | "rfi" | "submittal" | "channel";

export interface NotificationTarget {
  kind: TargetKind;
  projectId: string;
  entityId: string;
  chainId: string | null;
  messageId: string | null;
}

export interface TitleRecord {
  number: number | null;
  title: string;
  status: string;
  chainId: string;
}

/** Who sent a direct message and how it begins. */
export interface DmPreview {
  sender: string;
  text: string;
}

export type TitleMaps = Readonly<Record<"issue" | "rfi" | "submittal" | "sheet", ReadonlyMap<string, TitleRecord>>> & {
  /** By message id. */
  readonly dm: ReadonlyMap<string, DmPreview>;
};

export const EMPTY_TITLES: TitleMaps = { issue: new Map(), rfi: new Map(), submittal: new Map(), sheet: new Map(), dm: new Map() };

const PREVIEW_LENGTH = 60;

/** A message body's start as the bell shows it: mentions as "@name", white space collapsed. */
export function messagePreview(body: string): string {
  const text = parseMentions(body)
    .map((part) => (part.kind === "mention" ? `@${part.name}` : part.text))
    .join("")
    .replace(/\s+/g, " ")
    .trim();
  return text.length > PREVIEW_LENGTH ? `${text.slice(0, PREVIEW_LENGTH).trimEnd()}…` : text;
}

const dmPreviewOf = (row: NotificationRow, titles: TitleMaps) =>
  notificationKind(row.kind) === "dm" && row.message_id ? titles.dm.get(row.message_id) : undefined;

export function notificationKind(kind: string | null | undefined): NotificationKind {
  return (NOTIFICATION_KINDS as readonly string[]).includes(kind ?? "") ? (kind as NotificationKind) : "created";
}

/** The record a row points at, first match wins. */
export function rowTarget(row: NotificationRow): { kind: TargetKind; id: string } | null {
  const order: [TargetKind, string | null][] = [
    ["sheet", row.plan_sheet_id],
    ["sheet", row.sheet_id],
    ["issue", row.issue_id],
    ["rfi", row.rfi_id],
    ["submittal", row.submittal_id],
    ["channel", row.channel_id],
  ];
  const hit = order.find(([, id]) => !!id);
  return hit ? { kind: hit[0], id: hit[1] as string } : null;
}

export function notificationTarget(row: NotificationRow, titles: TitleMaps): NotificationTarget | null {
  const target = rowTarget(row);
  if (!target || !row.project_id) return null;
  const chainId = target.kind === "issue" ? (titles.issue.get(target.id)?.chainId || null) : null;
  const messageId = target.kind === "channel" ? row.message_id : null;
  return { kind: target.kind, projectId: row.project_id, entityId: target.id, chainId, messageId };
}

/** The title record of a row's target, when it was loaded. */
export function targetTitle(row: NotificationRow, titles: TitleMaps): TitleRecord | undefined {
  const target = rowTarget(row);
  return target && target.kind !== "channel" ? titles[target.kind].get(target.id) : undefined;
}

/** The text after the reference line: the record's title, or a direct message's start. */
export function titleLine(row: NotificationRow, titles: TitleMaps): string {
  return dmPreviewOf(row, titles)?.text ?? targetTitle(row, titles)?.title ?? "";
}

/** "검측 #12", "도면 A-101", "DM · 김 과장" and their stand-ins when the record is unknown. */
export function referenceLine(row: NotificationRow, titles: TitleMaps, t: NotificationTexts): string {
  if (notificationKind(row.kind) === "dm") {
    const sender = dmPreviewOf(row, titles)?.sender;
    return sender ? `${t.dmPrefix} · ${sender}` : t.dmPrefix;
  }
  const target = rowTarget(row);
  const number = targetTitle(row, titles)?.number;
  const [prefix, missing] = (() => {
    switch (target?.kind) {
      case "rfi": return [t.rfiPrefix, t.rfiMissing];
      case "submittal": return [t.submittalPrefix, t.submittalMissing];
      case "channel": return [t.channelPrefix, t.channelMissing];
      case "sheet": return [t.sheetPrefix, t.sheetMissing];
      default: return [t.issuePrefix, t.issueMissing];
    }
  })();
  return typeof number === "number" && Number.isFinite(number) ? `${prefix}${number}` : missing;
}

export type BellMark = { kind: "count"; text: string } | { kind: "dot" } | null;

/** The inbox's to-do count when an inbox is offered, else a dot while anything is unread. */
export function bellMark(todoCount: number, inboxOffered: boolean, unread: number): BellMark {
  if (inboxOffered && todoCount > 0) return { kind: "count", text: todoCount > 9 ? "9+" : String(todoCount) };
  return unread > 0 ? { kind: "dot" } : null;
}

/** "방금", "5분 전" …: whole units rounded down; a missing or unreadable time is now. */
export function relativeTimeLabel(
  time: string | null | undefined,
  labels: NotificationTexts["time"],
  now: number = Date.now(),
): string {
  const at = time ? Date.parse(time) : Number.NaN;
  if (Number.isNaN(at)) return labels.now;
  const seconds = Math.max(0, Math.floor((now - at) / 1000));
  if (seconds < 60) return labels.now;
  if (seconds < 3600) return labels.minutes(Math.floor(seconds / 60));
  if (seconds < 86_400) return labels.hours(Math.floor(seconds / 3600));
  return labels.days(Math.floor(seconds / 86_400));
}

/** A live row goes on top unless the list has it; only an unread one counts. */
export function withLiveRow(
  rows: readonly NotificationRow[],
  unread: number,
  row: NotificationRow,
): { rows: readonly NotificationRow[]; unread: number } {
  if (rows.some((r) => r.id === row.id)) return { rows, unread };
  return { rows: [row, ...rows], unread: row.read_at === null ? unread + 1 : unread };
}
