import { describe, expect, it } from "vitest";
import { ThumbnailQueue, thumbnailHeight, thumbnailScale } from "./thumbnails";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function deferredRender() {
  const calls: { page: number; resolve(url: string): void; reject(error: Error): void }[] = [];
  const render = (page: number) => new Promise<string>((resolve, reject) => calls.push({ page, resolve, reject }));
  return { calls, render };
}

describe("sheet-strip thumbnails", () => {
  it.each([
    [2384, 200 / 2384],
    [595, 200 / 595],
    [100, 2],
    [0, 2],
  ])("renders a page %f units wide at scale %f", (width, scale) => {
    expect(thumbnailScale(width)).toBeCloseTo(scale, 12);
  });

  it.each([
    [{ width: 842, height: 595 }, 71],
    [{ width: 595, height: 842 }, 142],
    [null, 141],
    [{ width: 0, height: 10 }, 141],
  ])("sizes a thumbnail of %o at %i px high", (size, height) => {
    expect(thumbnailHeight(size)).toBe(height);
  });

  it("renders one page at a time, once each, and again after a failure", async () => {
    const { calls, render } = deferredRender();
    const results: [number, string][] = [];
    const queue = new ThumbnailQueue(render, (page, url) => results.push([page, url]));
    queue.request(0);
    queue.request(1);
    queue.request(0);
    expect(calls.map((c) => c.page)).toEqual([0]);
    calls[0]!.reject(new Error("render failed"));
    await settle();
    expect(calls.map((c) => c.page)).toEqual([0, 1]);
    calls[1]!.resolve("one");
    await settle();
    queue.request(1);
    queue.request(0);
    expect(calls.map((c) => c.page)).toEqual([0, 1, 0]);
    calls[2]!.resolve("zero");
    await settle();
    expect(results).toEqual([[1, "one"], [0, "zero"]]);
  });

  it("drops a result that arrives after the queue was disposed", async () => {
    const { calls, render } = deferredRender();
    const results: number[] = [];
    const queue = new ThumbnailQueue(render, (page) => results.push(page));
    queue.request(3);
    queue.request(4);
    queue.dispose();
    calls[0]!.resolve("late");
    await settle();
    expect(results).toEqual([]);
    expect(calls).toHaveLength(1);
  });
});
