// Mentions as stored in message and comment bodies: "@[" + display name + "](" + uuid + ")".
// The name can never hold the brackets or parentheses that delimit it, so a body parses back
// into exactly the parts it was encoded from.

export interface MentionPick {
  readonly name: string;
  readonly uuid: string;
}

export type MentionPart =
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "mention"; readonly name: string; readonly id: string };

/** A member or group offered after "@". */
export interface MentionCandidate {
  readonly id: string;
  readonly name: string;
  readonly kind: "group" | "user";
  /** Groups: how many members they have. */
  readonly hint?: string;
  /** Users: their e-mail. */
  readonly email?: string;
}

export const MENTION_SUGGESTION_LIMIT = 6;

const UUID = "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}";
const STORED_MENTION = new RegExp(`@\\[([^\\[\\]()\\r\\n]*)\\]\\((${UUID})\\)`, "g");

/** The name as it may stand inside a stored mention; never empty. */
export function mentionDisplayName(name: string, uuid: string): string {
  const clean = name.replace(/[[\]()\r\n]/g, " ").replace(/\s+/g, " ").trim();
  return clean || uuid.slice(0, 8);
}

/** Turns every "@" + picked name in the text into a stored mention, longest names first. */
export function encodeMentions(text: string, picks: readonly MentionPick[]): string {
  const seen = new Set<string>();
  const usable: MentionPick[] = [];
  for (const pick of picks) {
    if (!pick.name || !pick.uuid) continue;
    const key = `${pick.name}\u0000${pick.uuid}`;
    if (seen.has(key)) continue;
    seen.add(key);
    usable.push(pick);
  }
  if (usable.length === 0) return text;
  usable.sort((a, b) => b.name.length - a.name.length);
  // One pass over the text, so a replaced mention is never matched again by a shorter name.
  let out = "";
  let i = 0;
  while (i < text.length) {
    const pick = text[i] === "@" ? usable.find((p) => text.startsWith(p.name, i + 1)) : undefined;
    if (pick) {
      out += `@[${mentionDisplayName(pick.name, pick.uuid)}](${pick.uuid.toLowerCase()})`;
      i += 1 + pick.name.length;
    } else {
      out += text[i];
      i += 1;
    }
  }
  return out;
}

/** Splits a body into text and mentions; ids come back lower-cased. */
export function parseMentions(body: string): MentionPart[] {
  const parts: MentionPart[] = [];
  let last = 0;
  for (const match of body.matchAll(STORED_MENTION)) {
    const at = match.index;
    if (at > last) parts.push({ kind: "text", text: body.slice(last, at) });
    const id = match[2]!.toLowerCase();
    parts.push({ kind: "mention", name: mentionDisplayName(match[1]!, id), id });
    last = at + match[0].length;
  }
  if (last < body.length) parts.push({ kind: "text", text: body.slice(last) });
  return parts;
}

/** The query being typed after an "@" that starts the text or follows white space. */
export function mentionQueryAt(text: string, caret: number): { start: number; query: string } | null {
  const before = text.slice(0, caret);
  const at = before.lastIndexOf("@");
  if (at < 0) return null;
  const query = before.slice(at + 1);
  if (/\s/.test(query)) return null;
  if (at > 0 && !/\s/.test(before[at - 1]!)) return null;
  return { start: at, query };
}

/** Candidates other than the current user whose name or e-mail holds the query. */
export function suggestMentions(
  candidates: readonly MentionCandidate[],
  query: string,
  currentUserId: string | null | undefined,
): MentionCandidate[] {
  const needle = query.trim().toLowerCase();
  return candidates
    .filter((candidate) => candidate.id !== currentUserId)
    .filter(
      (candidate) =>
        !needle || candidate.name.toLowerCase().includes(needle) || (candidate.email ?? "").toLowerCase().includes(needle),
    )
    .slice(0, MENTION_SUGGESTION_LIMIT);
}

/** The text and caret after picking a candidate for the query at `start`. */
export function applyMentionPick(
  text: string,
  start: number,
  caret: number,
  name: string,
): { text: string; caret: number } {
  const inserted = `@${name} `;
  return { text: text.slice(0, start) + inserted + text.slice(caret), caret: start + inserted.length };
}

/** Records a pick, replacing an earlier pick of the same uuid. */
export function withPick(picks: readonly MentionPick[], pick: MentionPick): MentionPick[] {
  return [...picks.filter((p) => p.uuid.toLowerCase() !== pick.uuid.toLowerCase()), pick];
}
