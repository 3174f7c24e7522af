import { afterEach, describe, expect, it, vi } from "vitest";
import { PageLevels } from "./pageLevels";

class FakeOffscreenCanvas {
  constructor(
    public width: number,
    public height: number,
  ) {}
  getContext() {
    return { drawImage() {} };
  }
  transferToImageBitmap() {
    return { width: this.width, height: this.height, close() {} };
  }
}

afterEach(() => vi.unstubAllGlobals());

describe("PageLevels", () => {
  // A 4096 × 2048 raster at 2 px per page unit: copies of 1024 and 512 px wide.
  it.each([
    [2.5, 4096],
    [1, 4096],
    [0.5, 1024],
    [0.3, 1024],
    [0.1, 512],
  ])("at %s device px per unit draws the %s px copy, never one coarser than the screen", (pixelsPerUnit, width) => {
    vi.stubGlobal("OffscreenCanvas", FakeOffscreenCanvas);
    const levels = new PageLevels({ width: 4096, height: 2048 } as unknown as ImageBitmap, 2);
    expect((levels.imageFor(pixelsPerUnit) as { width: number }).width).toBe(width);
  });
});
