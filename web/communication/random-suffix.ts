/** Random base-36 characters that keep per-listener realtime channel names apart. */
export function randomSuffix(length: number): string {
  let out = "";
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}
