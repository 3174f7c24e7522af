export const AVATAR_PALETTE = [
  "#0e9f6e",
  "#2d6bff",
  "#6e56cf",
  "#e08600",
  "#e5484d",
  "#0a865d",
  "#5b46b0",
  "#71777f",
] as const;

/** A palette colour that stays the same for the same text on every device. */
export function avatarColor(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return AVATAR_PALETTE[h % AVATAR_PALETTE.length] ?? AVATAR_PALETTE[0];
}
