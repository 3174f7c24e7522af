// The platform's SHA-256 (native code, off the calling thread), several times faster than the
// engine's portable one on page-sized rasters. Absent outside secure contexts, so callers fall
// back to the engine; both give the same digest.
const HEX = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, "0"));

/** Lowercase hex SHA-256 of the bytes, or null when the platform offers none. */
export async function platformSha256Hex(bytes: Uint8Array | Uint8ClampedArray): Promise<string | null> {
  const subtle: SubtleCrypto | undefined = globalThis.crypto?.subtle;
  if (!subtle) return null;
  let digest: ArrayBuffer;
  try {
    // A view over shared memory is refused here, which falls back like an absent platform.
    digest = await subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>);
  } catch {
    return null;
  }
  let hex = "";
  for (const byte of new Uint8Array(digest)) hex += HEX[byte];
  return hex;
}
