// Storage sizes as the offline dialog shows them: powers of 1024, bytes whole, larger units
// with one decimal.
const UNITS = ["B", "KB", "MB", "GB", "TB"] as const;

export function formatStorageSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return "0 B";
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? Math.round(value) : value.toFixed(1)} ${UNITS[unit]}`;
}

/** How full the storage is, 0–100, or null when the quota is unknown. */
export function usagePercent(usageBytes: number, quotaBytes: number): number | null {
  if (!Number.isFinite(quotaBytes) || quotaBytes <= 0 || !Number.isFinite(usageBytes)) return null;
  return Math.min(100, Math.max(0, (usageBytes / quotaBytes) * 100));
}
