// ZIP parts of office files read under caps: inflated bytes are counted as they come (the
// sizes an archive declares are never trusted), per entry and per file, with a cap on the
// number of entries. Anything beyond fails the whole read with a clear message.
import { Unzip, UnzipInflate, UnzipPassThrough } from "fflate";

export interface ArchiveLimits {
  entries: number;
  entryBytes: number;
  totalBytes: number;
}

export const ARCHIVE_LIMITS: ArchiveLimits = { entries: 5_000, entryBytes: 64 * 2 ** 20, totalBytes: 256 * 2 ** 20 };

export class ArchiveRefused extends Error {}

/** The inflated entries whose names `wanted` accepts; every entry counts towards the caps. */
export function readArchive(bytes: Uint8Array, wanted: (name: string) => boolean, limits: ArchiveLimits = ARCHIVE_LIMITS): Map<string, Uint8Array> {
  const found = new Map<string, Uint8Array>();
  let entries = 0;
  let total = 0;
  let failure: Error | null = null;
  const unzip = new Unzip((file) => {
    if (failure) return;
    if (++entries > limits.entries) {
      failure = new ArchiveRefused(`the archive has more than ${limits.entries} entries`);
      return;
    }
    const keep = wanted(file.name);
    const chunks: Uint8Array[] = [];
    let size = 0;
    file.ondata = (error, chunk, final) => {
      if (failure) return;
      if (error) {
        failure = new ArchiveRefused(`the archive entry ${file.name} is damaged: ${error.message}`);
        return;
      }
      size += chunk.length;
      total += chunk.length;
      if (size > limits.entryBytes) failure = new ArchiveRefused(`the archive entry ${file.name} inflates beyond ${limits.entryBytes} bytes`);
      else if (total > limits.totalBytes) failure = new ArchiveRefused(`the archive inflates beyond ${limits.totalBytes} bytes`);
      if (failure) return file.terminate();
      if (keep) chunks.push(chunk);
      if (final && keep) found.set(file.name, joined(chunks, size));
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  unzip.register(UnzipPassThrough);
  // Fed in slices so a bomb is stopped long before its whole output exists.
  const step = 1 << 16;
  for (let at = 0; at < bytes.length && !failure; at += step) unzip.push(bytes.subarray(at, Math.min(bytes.length, at + step)), at + step >= bytes.length);
  if (bytes.length === 0) throw new ArchiveRefused("the archive is empty");
  if (failure) throw failure;
  if (entries === 0) throw new ArchiveRefused("the file is no ZIP archive");
  return found;
}

function joined(chunks: readonly Uint8Array[], size: number): Uint8Array {
  if (chunks.length === 1) return chunks[0]!;
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}
