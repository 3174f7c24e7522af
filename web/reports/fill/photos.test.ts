// @vitest-environment node
// Photos for office files: office readers ignore the Exif orientation, so a rotated JPEG is redrawn upright.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FilledSection } from "../sections/types";
import { loadSectionPhotos } from "./photos";
import { orientedJpeg } from "./testPackages";

const REDRAWN = new Uint8Array([1, 2, 3]);

function stubCanvas(): ReturnType<typeof vi.fn> {
  // The decoder applies the orientation: a 4 × 3 photo turned a quarter comes out 3 × 4.
  const decode = vi.fn(async () => ({ width: 3, height: 4, close: () => {} }));
  vi.stubGlobal("createImageBitmap", decode);
  vi.stubGlobal("OffscreenCanvas", class {
    getContext = () => ({ fillStyle: "", fillRect: () => {}, drawImage: () => {} });
    convertToBlob = async () => new Blob([REDRAWN]);
  });
  return decode;
}

const client = (bytes: Uint8Array) =>
  ({ storage: { from: () => ({ download: async () => ({ data: new Blob([bytes.slice()]), error: null }) }) } }) as unknown as SupabaseClient;

const section: FilledSection = { title: "현장 사진", kind: "auto", text: "", evidence: [], origin: "auto", photos: [{ storagePath: "p/1.jpg", width: null, height: null }] };

afterEach(() => vi.unstubAllGlobals());

describe("loadSectionPhotos", () => {
  it("redraws a rotated JPEG upright and passes an upright one through as it is", async () => {
    const decode = stubCanvas();
    const rotated = await loadSectionPhotos(client(orientedJpeg(6, 4, 3)), [section]);
    expect(rotated.photos["현장 사진"]).toEqual([{ bytes: REDRAWN, format: "jpeg", width: 3, height: 4 }]);
    expect(decode).toHaveBeenCalledWith(expect.any(Blob), { imageOrientation: "from-image" });
    decode.mockClear();
    const upright = orientedJpeg(1, 4, 3);
    const kept = await loadSectionPhotos(client(upright), [section]);
    expect(kept.photos["현장 사진"]).toEqual([{ bytes: upright, format: "jpeg", width: 4, height: 3 }]);
    expect(decode).not.toHaveBeenCalled();
  });

  it("keeps a rotated JPEG as it is where the page cannot redraw it", async () => {
    const rotated = orientedJpeg(6, 4, 3);
    const loaded = await loadSectionPhotos(client(rotated), [section]);
    expect(loaded.photos["현장 사진"]).toEqual([{ bytes: rotated, format: "jpeg", width: 4, height: 3 }]);
  });
});
