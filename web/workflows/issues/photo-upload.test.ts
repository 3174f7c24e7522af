import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { preparePhoto, type PhotoPlatform } from "./photo-prepare";
import { photoExtension, runSequentialBatch, uploadIssuePhoto } from "./photo-upload";

// Decodes every image to the size in its name ("4000x3000.jpg") and records what it did.
function fakePlatform(encodeFails = false) {
  const closed: string[] = [];
  const platform: PhotoPlatform = {
    decode: (file) => {
      const [width, height] = (file as File).name.split(".")[0]!.split("x").map(Number) as [number, number];
      return Promise.resolve({ width, height, close: () => closed.push((file as File).name) });
    },
    encodeJpeg: async (_image, width, height) =>
      encodeFails ? null : new Blob([`${width}x${height}`], { type: "image/jpeg" }),
  };
  return { platform, closed };
}

const photo = (name: string, type: string) => new File(["pixels"], name, { type });

describe("preparePhoto", () => {
  it.each([
    ["4000x3000.jpg", "image/jpeg", false, { width: 1600, height: 1200, decoded: true, scaled: true }],
    ["1200x800.png", "image/png", false, { width: 1200, height: 800, decoded: true, scaled: false }],
    ["3x5000.webp", "image/webp", false, { width: 1, height: 1600, decoded: true, scaled: true }],
    ["4000x3000.heic", "image/heic", false, { width: 0, height: 0, decoded: false, scaled: false }],
    ["4000x3000.jpg", "image/jpeg", true, { width: 4000, height: 3000, decoded: true, scaled: false }],
  ])("%s (%s, encode fails %s)", async (name, type, encodeFails, expected) => {
    const { platform, closed } = fakePlatform(encodeFails);
    const file = photo(name, type);
    const prepared = await preparePhoto(file, platform);
    expect(prepared).toMatchObject(expected);
    expect(prepared.file === file).toBe(!expected.scaled);
    expect(closed).toEqual(expected.decoded ? [name] : []);
  });
});

describe("photoExtension", () => {
  it.each([
    [{ type: "image/jpeg", name: "a.png" }, "jpg"],
    [{ type: "image/svg+xml" }, "svg"],
    [{ type: "", name: "scan.TIFF" }, "tiff"],
    [{ type: "", name: "noext" }, "jpg"],
  ])("%j → %s", (file, extension) => expect(photoExtension(file)).toBe(extension));
});

// A client that records uploads and removals and answers the row insert as told.
function fakeClient(insertError: string | null) {
  const uploads: string[] = [];
  const removed: string[][] = [];
  const rows: Record<string, unknown>[] = [];
  const bucket = {
    upload: async (path: string) => (uploads.push(path), { data: { path }, error: null }),
    remove: async (paths: string[]) => (removed.push(paths), { data: [], error: null }),
  };
  const client = {
    storage: { from: () => bucket },
    from: () => ({
      insert: (row: Record<string, unknown>) => (
        rows.push(row),
        { select: () => ({ single: async () => insertError ? { data: null, error: { message: insertError } } : { data: row, error: null } }) }
      ),
    }),
  } as unknown as SupabaseClient;
  return { client, uploads, removed, rows };
}

describe("uploadIssuePhoto", () => {
  it("stores the photo and its copy under the issue and records the measured size", async () => {
    const fake = fakeClient(null);
    await uploadIssuePhoto(fake.client, "p1", "i1", photo("4000x3000.jpg", "image/jpeg"), "벽체", "before", fakePlatform().platform);
    expect(fake.uploads).toHaveLength(2);
    expect(fake.uploads[0]).toMatch(/^p1\/issue_i1__[0-9a-f-]{36}\.jpg$/);
    expect(fake.uploads[1]).toBe(fake.uploads[0]!.replace(".jpg", "_inline.jpg"));
    expect(fake.rows[0]).toMatchObject({ width: 1600, height: 1200, inline_path: fake.uploads[1], phase: "before" });
  });

  it("takes every uploaded object back when the row is refused", async () => {
    const fake = fakeClient("new row violates row-level security policy");
    await expect(
      uploadIssuePhoto(fake.client, "p1", "i1", photo("4000x3000.jpg", "image/jpeg"), null, null, fakePlatform().platform),
    ).rejects.toThrow("row-level security");
    expect(fake.removed).toEqual([fake.uploads]);
  });
});

describe("runSequentialBatch", () => {
  it("goes through every item in order, counting failures and keeping the first message", async () => {
    const seen: number[] = [];
    const progress: string[] = [];
    const result = await runSequentialBatch(
      [1, 2, 3, 4, 5],
      async (n) => {
        seen.push(n);
        if (n % 2 === 0) throw new Error(`photo ${n} failed`);
      },
      (done, total) => progress.push(`${done}/${total}`),
    );
    expect(result).toEqual({ ok: 3, failed: 2, firstError: "photo 2 failed" });
    expect(seen).toEqual([1, 2, 3, 4, 5]);
    expect(progress).toEqual(["1/5", "2/5", "3/5", "4/5", "5/5"]);
  });
});
