// The chat's pure rules: the typed drawing-pin prefix, unread counts, message grouping, day
// dividers, who a channel shows and what a send posts.
import { formatLocalDate } from "../../core/local-date";
import { REACTIONS, type Channel, type ChatMessage, type DrawingRefInput, type Reaction } from "./service";

export interface PinPrefix {
  sheetId: string;
  page: number;
  x: number;
  y: number;
  annId: string | null;
  rest: string;
}

const PIN_PREFIX =
  /^\[pin:([0-9a-f-]{36}),(\d+),(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)(?:,([a-z0-9][a-z0-9._:-]{0,127}))?\]\s*/i;

/** A message typed as "[pin:sheet,page,x,y(,markup)] text"; null when it is not one. */
export function parsePinPrefix(body: string): PinPrefix | null {
  const m = PIN_PREFIX.exec(body);
  if (!m) return null;
  return { sheetId: m[1]!.toLowerCase(), page: Number(m[2]), x: Number(m[3]), y: Number(m[4]), annId: m[5] ?? null, rest: body.slice(m[0].length) };
}

/** Per channel, messages by others newer than the user's last read (all without one); the
 *  open channel counts none. */
export function unreadCounts(
  recent: readonly Pick<ChatMessage, "channel_id" | "author" | "created_at">[],
  lastReads: ReadonlyMap<string, string | null>,
  meId: string,
  openChannelId: string | null,
): Map<string, number> {
  const counts = new Map<string, number>();
  for (const message of recent) {
    if (message.author === meId || message.channel_id === openChannelId) continue;
    const read = lastReads.get(message.channel_id);
    if (read && Date.parse(message.created_at) <= Date.parse(read)) continue;
    counts.set(message.channel_id, (counts.get(message.channel_id) ?? 0) + 1);
  }
  return counts;
}

export const unreadBadge = (n: number): string => (n > 99 ? "99+" : String(n));

const GROUP_WINDOW_MS = 5 * 60_000;

/** A message by the same author on the same local day within 5 minutes of the previous one
 *  sits under it. */
export function groupsWithPrevious(previous: ChatMessage | undefined, message: ChatMessage): boolean {
  if (!previous || previous.author !== message.author) return false;
  const gap = Date.parse(message.created_at) - Date.parse(previous.created_at);
  return gap >= 0 && gap <= GROUP_WINDOW_MS && sameLocalDay(previous.created_at, message.created_at);
}

export function sameLocalDay(a: string, b: string): boolean {
  return formatLocalDate(new Date(a)) === formatLocalDate(new Date(b));
}

export interface DayTexts {
  today: string;
  yesterday: string;
}

/** The divider over a day's first message: today, yesterday, else month and day. */
export function dayLabel(iso: string, now: Date, lang: string, texts: DayTexts): string {
  const day = new Date(iso);
  if (sameLocalDay(iso, now.toISOString())) return texts.today;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 12);
  if (formatLocalDate(day) === formatLocalDate(yesterday)) return texts.yesterday;
  if (lang === "en") return day.toLocaleDateString("en-US", { month: "short", day: "numeric" });
  return `${day.getMonth() + 1}월 ${day.getDate()}일`;
}

/** The divider sits before the first message by someone else newer than the remembered read. */
export function newMessagesIndex(messages: readonly ChatMessage[], lastRead: string | null | undefined, meId: string): number {
  if (!lastRead) return -1;
  const read = Date.parse(lastRead);
  return messages.findIndex((m) => m.author !== meId && Date.parse(m.created_at) > read);
}

export interface ChatMember {
  id: string;
  name: string;
  email?: string | null;
  role: string;
  status?: string;
}

const isActive = (member: ChatMember) => member.status === undefined || member.status === "active";

/** A public channel shows every active member; others only the active members listed on it. */
export function channelMembers(
  channel: Pick<Channel, "kind" | "is_dm">,
  members: readonly ChatMember[],
  listedIds: readonly string[],
): ChatMember[] {
  const active = members.filter(isActive);
  if (channel.kind === "public" && !channel.is_dm) return active;
  const listed = new Set(listedIds);
  return active.filter((m) => listed.has(m.id));
}

/** The other user of a direct-message channel. */
export function dmPeerId(channel: Pick<Channel, "dm_key">, meId: string): string | null {
  const ids = (channel.dm_key ?? "").split("|").filter(Boolean);
  return ids.find((id) => id !== meId) ?? null;
}

/** Active members but the user, matching the search, by name. */
export function dmCandidates(members: readonly ChatMember[], meId: string, query: string): ChatMember[] {
  const q = query.trim().toLowerCase();
  return members
    .filter((m) => isActive(m) && m.id !== meId && m.name.toLowerCase().includes(q))
    .sort((a, b) => a.name.localeCompare(b.name));
}

export function authorLabel(author: string | null, meId: string, members: readonly ChatMember[], meText: string): string {
  if (!author) return "";
  if (author === meId) return meText;
  return members.find((m) => m.id === author)?.name ?? author.slice(0, 8);
}

/** A location captured in the editor, waiting to be sent. */
export interface PendingDrawingRef {
  projectId: string;
  chainId: string;
  sheetId: string;
  page: number;
  x: number;
  y: number;
  sheetName: string;
}

export type OutgoingMessage =
  | { kind: "plain"; body: string }
  | { kind: "ref"; body: string; ref: DrawingRefInput };

/** What a send posts: the captured location, else a typed "[pin:…]" prefix, else plain text. */
export function outgoingMessage(body: string, pending: PendingDrawingRef | null): OutgoingMessage {
  if (pending) {
    return { kind: "ref", body, ref: { chain_id: pending.chainId, sheet_id: pending.sheetId, page_index: pending.page, pin_x: pending.x, pin_y: pending.y } };
  }
  const pin = parsePinPrefix(body);
  if (!pin) return { kind: "plain", body };
  // The server derives the chain from the sheet; the sheet id only fills the field.
  return {
    kind: "ref",
    body: pin.rest,
    ref: { chain_id: pin.sheetId, sheet_id: pin.sheetId, page_index: pin.page, pin_x: pin.x, pin_y: pin.y, ann_id: pin.annId },
  };
}

export interface ReactionPill {
  emoji: string;
  count: number;
  mine: boolean;
}

/** A message's reactions in the offered order, then any others. */
export function reactionPills(reactions: readonly Reaction[], messageId: string, meId: string): ReactionPill[] {
  const pills = new Map<string, ReactionPill>();
  for (const r of reactions) {
    if (r.message_id !== messageId) continue;
    const pill = pills.get(r.emoji) ?? { emoji: r.emoji, count: 0, mine: false };
    pill.count += 1;
    pill.mine ||= r.user_id === meId;
    pills.set(r.emoji, pill);
  }
  const order = (emoji: string) => {
    const i = (REACTIONS as readonly string[]).indexOf(emoji);
    return i < 0 ? REACTIONS.length : i;
  };
  return [...pills.values()].sort((a, b) => order(a.emoji) - order(b.emoji));
}
