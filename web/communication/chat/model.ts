// The chat's pure rules: the typed drawing-pin prefix, unread counts, message grouping and
// day dividers.
import { formatLocalDate } from "../../workflows/status/values";
import type { ChatMessage } from "./service";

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
