export type MenuEntry = { disabled?: boolean } | "separator";

function selectable(items: readonly MenuEntry[]): number[] {
  return items.flatMap((item, index) => (item !== "separator" && !item.disabled ? [index] : []));
}

/** The next active item for a navigation key, wrapping; from none, Down goes first and Up last. */
export function nextActive(items: readonly MenuEntry[], active: number | null, key: string): number | null {
  const enabled = selectable(items);
  if (enabled.length === 0) return null;
  const first = enabled[0] ?? null;
  const last = enabled[enabled.length - 1] ?? null;
  if (key === "Home") return first;
  if (key === "End") return last;
  const at = active === null ? -1 : enabled.indexOf(active);
  if (key === "ArrowDown") return at < 0 ? first : (enabled[(at + 1) % enabled.length] ?? null);
  if (key === "ArrowUp") return at < 0 ? last : (enabled[(at - 1 + enabled.length) % enabled.length] ?? null);
  return active;
}
