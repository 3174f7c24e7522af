// Guarded access to local storage: every read tolerates a missing store or malformed
// value, every write tolerates failure.

export function localStore(): Storage | undefined {
  try {
    return typeof window === "undefined" ? undefined : (window.localStorage ?? undefined);
  } catch {
    return undefined;
  }
}

export function readRaw(key: string): string | null {
  try {
    return localStore()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** The stored JSON object under the key; anything else (arrays included) reads as {}. */
export function readObject(key: string): Record<string, unknown> {
  const raw = readRaw(key);
  if (raw === null) return {};
  try {
    const value: unknown = JSON.parse(raw);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** Stores a text; a full or refused store keeps the previous value. */
export function writeRaw(key: string, value: string): void {
  try {
    localStore()?.setItem(key, value);
  } catch {
    // Only a layout preference is lost.
  }
}
