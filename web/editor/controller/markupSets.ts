// Which markups belong to a file, and which of them are the user's to persist.
import type { Markup } from "../../markups/markup";

const FIRST_FILE = "f0";
const REVISION_LABEL = /^R(\d+)$/;

export function allOfFile(markups: readonly Markup[], fileId: string): Markup[] {
  return markups.filter((m) => (m.fileId ?? FIRST_FILE) === fileId);
}

/** The user's own markups of the file: no author, or the user. The only ones the editor persists. */
export function mineForSync(markups: readonly Markup[], fileId: string, userId: string | undefined): Markup[] {
  return allOfFile(markups, fileId).filter((m) => !m.author || m.author === userId);
}

export function nextRevisionNumberFor(markups: readonly Markup[], fileId: string): number {
  let highest = 0;
  for (const m of allOfFile(markups, fileId)) {
    const match = REVISION_LABEL.exec(m.label ?? "");
    if (match) highest = Math.max(highest, Number(match[1]));
  }
  return highest + 1;
}

export function pendingCandidateCountFor(markups: readonly Markup[], fileId: string): number {
  return allOfFile(markups, fileId).filter((m) => m.source === "ai" && m.status === "pending").length;
}
