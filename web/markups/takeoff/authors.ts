const AUTHOR_PALETTE = [
  "#2d6bff",
  "#e08600",
  "#0e9f6e",
  "#e5484d",
  "#8b5cf6",
  "#0891b2",
  "#d6409f",
  "#65a30d",
  "#ea580c",
  "#475569",
] as const;
const NO_AUTHOR_COLOR = "#9aa0a8";

/** A stable colour per author id, the same on every client. */
export function authorColor(authorId: string | null | undefined): string {
  if (!authorId) return NO_AUTHOR_COLOR;
  let h = 0;
  for (let i = 0; i < authorId.length; i++) h = (Math.imul(h, 31) + authorId.charCodeAt(i)) | 0;
  return AUTHOR_PALETTE[Math.abs(h) % AUTHOR_PALETTE.length]!;
}

export function authorName(authorId: string | null | undefined, names: Readonly<Record<string, string>>): string {
  if (!authorId) return "—";
  return Object.hasOwn(names, authorId) && names[authorId] ? names[authorId] : authorId.slice(0, 8);
}
