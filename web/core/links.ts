// Addresses that come from records (agents, feeds, outside catalogues) become links only
// when they are http(s); anything else is shown as text.

/** The address when it is http(s), else null. */
export function safeHttpUrl(value: string | null | undefined): string | null {
  if (!value) return null;
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}
