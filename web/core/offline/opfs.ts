// Blobs as files of the origin's private file system, one file per key.

export const BLOB_DIRECTORY = "norvane-blobs";
export const PROBE_KEY = "__norvane_probe__";
export const PROBE_BYTES = new Uint8Array([0x4e, 0x56, 0x4d, 0x30, 0x00, 0xff, 0x01, 0x02]);

export interface BlobStore {
  put(key: string, bytes: Uint8Array): Promise<void>;
  get(key: string): Promise<Uint8Array | undefined>;
  delete(key: string): Promise<void>;
}

const fileName = (key: string) => `b_${encodeURIComponent(key)}`;
const isNotFound = (error: unknown) => error instanceof DOMException && error.name === "NotFoundError";

export function opfsBlobStore(directory: FileSystemDirectoryHandle): BlobStore {
  return {
    async put(key, bytes) {
      const handle = await directory.getFileHandle(fileName(key), { create: true });
      if (typeof handle.createWritable !== "function") {
        throw new Error("OPFS createWritable 미지원 — IDB-blob 폴백을 사용해야 합니다");
      }
      const stream = await handle.createWritable({ keepExistingData: false });
      try {
        await stream.write(bytes.slice());
        await stream.close();
      } catch (error) {
        await stream.abort().catch(() => {});
        throw error;
      }
    },
    async get(key) {
      try {
        const file = await (await directory.getFileHandle(fileName(key))).getFile();
        return new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        if (isNotFound(error)) return undefined;
        throw error;
      }
    },
    async delete(key) {
      try {
        await directory.removeEntry(fileName(key));
      } catch (error) {
        if (!isNotFound(error)) throw error;
      }
    },
  };
}

export function withTimeout<T>(work: Promise<T>, limitMs: number, label: string): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${label} 시간 초과 (${limitMs}ms)`)), limitMs);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** The blob store on the private file system, when writing and reading back works. */
export async function probeOpfs(root: FileSystemDirectoryHandle, limitMs: number): Promise<BlobStore | undefined> {
  try {
    return await withTimeout(
      (async () => {
        const directory = await root.getDirectoryHandle(BLOB_DIRECTORY, { create: true });
        const store = opfsBlobStore(directory);
        await store.put(PROBE_KEY, PROBE_BYTES);
        const back = await store.get(PROBE_KEY);
        await store.delete(PROBE_KEY);
        const same = back?.length === PROBE_BYTES.length && back.every((b, i) => b === PROBE_BYTES[i]);
        return same ? store : undefined;
      })(),
      limitMs,
      "OPFS 검증",
    );
  } catch {
    return undefined;
  }
}
