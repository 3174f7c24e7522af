import { readFileSync } from "node:fs";
import { describe, expect, it, vi } from "vitest";
import { DEFAULT_FONT_URLS } from "../fonts";
import { koreanFonts } from "./koreanFonts";

describe("koreanFonts build step", () => {
  it("writes both served fonts into the build under the URLs the serializer asks for", () => {
    const emitFile = vi.fn();
    const hook = koreanFonts().generateBundle as unknown as (this: { emitFile: typeof emitFile }) => void;
    hook.call({ emitFile });
    const emitted = new Map(emitFile.mock.calls.map(([file]) => [`/${file.fileName}`, file.source as Buffer]));
    expect([...emitted.keys()].sort()).toEqual([DEFAULT_FONT_URLS.sans, DEFAULT_FONT_URLS.mono].sort());
    // Both are real TrueType files (version 1.0 header), the Korean ones from fonts-nanum.
    for (const bytes of emitted.values()) expect([...bytes.subarray(0, 4)]).toEqual([0, 1, 0, 0]);
    expect(emitted.get(DEFAULT_FONT_URLS.sans)!.equals(readFileSync("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"))).toBe(true);
  });
});
