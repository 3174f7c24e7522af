// Favourite drawings per user and project in local storage.

export function favoritesKey(userId: string | null | undefined, projectId: string): string {
  return `nv:favSheets:${userId || "anon"}:${projectId}`;
}

export function readFavorites(userId: string | null | undefined, projectId: string): Set<string> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(favoritesKey(userId, projectId)) ?? "[]");
    return new Set(Array.isArray(parsed) ? parsed.filter((k): k is string => typeof k === "string") : []);
  } catch {
    return new Set();
  }
}

export function toggleFavorite(userId: string | null | undefined, projectId: string, key: string): Set<string> {
  const next = readFavorites(userId, projectId);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  try {
    localStorage.setItem(favoritesKey(userId, projectId), JSON.stringify([...next]));
  } catch {
    // The star still shows for this visit.
  }
  return next;
}
