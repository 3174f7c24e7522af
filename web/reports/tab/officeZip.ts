// The ZIP of a template report's filled office files. Entries are marked as made on Unix with
// UTF-8 names: Info-ZIP's unzip reads names of a FAT host in the DOS code page and garbles Korean.
import { zipSync, type Zippable } from "fflate";

export interface OfficeZipEntry {
  name: string;
  bytes: Uint8Array;
}

const UNIX = 3;
// A regular file (type bits 0o100000), readable by all, writable by its owner.
const REGULAR_FILE = 0o100644 * 0x10000;

export function officeZip(entries: readonly OfficeZipEntry[], mtime: Date = new Date()): Uint8Array {
  const files: Zippable = {};
  for (const entry of entries) files[entry.name] = [entry.bytes, { mtime, os: UNIX, attrs: REGULAR_FILE }];
  return zipSync(files);
}
