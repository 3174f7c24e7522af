import { describe, expect, it } from "vitest";
import { REFRESH_BEFORE_MS, SignedPhotoUrls } from "./photoUrls";
import { SIGNED_PHOTO_SECONDS } from "./sync";

describe("signed photo URLs", () => {
  it("asks once per uploaded path, never for local ones, and again before the URL runs out", async () => {
    let now = 1_000_000;
    const asked: string[][] = [];
    const urls = new SignedPhotoUrls(async (paths) => {
      asked.push([...paths]);
      return new Map(paths.map((p) => [p, `${p}?t=${now}`]));
    }, () => now);
    expect(await urls.urlsFor(["p/a.jpg", "local:x", "p/a.jpg"])).toEqual(new Map([["p/a.jpg", "p/a.jpg?t=1000000"]]));
    await urls.urlsFor(["p/a.jpg"]);
    expect(asked).toEqual([["p/a.jpg"]]);
    expect(urls.refreshIn(["p/a.jpg"])).toBe(SIGNED_PHOTO_SECONDS * 1000 - REFRESH_BEFORE_MS);
    now += SIGNED_PHOTO_SECONDS * 1000 - REFRESH_BEFORE_MS + 1;
    expect((await urls.urlsFor(["p/a.jpg"])).get("p/a.jpg")).toBe(`p/a.jpg?t=${now}`);
    expect(asked).toHaveLength(2);
  });
});
