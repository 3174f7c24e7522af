// Who the collaboration surfaces show, in which order, and with which initials.
import type { Participant } from "./session";

/** Initials of a name: the first characters of its first two words, or of its one word; "?" when blank. */
export function avatarInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = (word: string) => ([...word][0] ?? "").toUpperCase();
  return words.length >= 2 ? first(words[0]!) + first(words[1]!) : first(words[0]!);
}

const byName = (a: Participant, b: Participant) => a.name.localeCompare(b.name);

/** The online participants: the local user first, then the most recently active, ties by name. */
export function pileOrder(participants: readonly Participant[], localUserId: string | null | undefined): Participant[] {
  return participants
    .filter((p) => p.online)
    .sort((a, b) => {
      if (a.userId === localUserId) return -1;
      if (b.userId === localUserId) return 1;
      return b.lastActiveAt - a.lastActiveAt || byName(a, b);
    });
}

/** Every participant: online ones first, then by name. */
export const accessOrder = (participants: readonly Participant[]): Participant[] =>
  [...participants].sort((a, b) => Number(b.online) - Number(a.online) || byName(a, b));

/** Shown avatars and the number summed in "+n": at least one avatar. */
export function pileSplit<T>(ordered: readonly T[], max: number): { shown: T[]; rest: number } {
  const limit = Math.max(1, Math.floor(Number.isFinite(max) ? max : 5));
  return { shown: ordered.slice(0, limit), rest: Math.max(0, ordered.length - limit) };
}
