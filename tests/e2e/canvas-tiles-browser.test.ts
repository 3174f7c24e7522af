import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDocumentPage, type DocumentPage } from "../support/document-page";

// The markup layer's tiles in real Chromium: after each kind of change the composed frame
// matches a fresh full paint of the same frame, at device ratio 1 and 2.

let opened: DocumentPage | undefined;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "canvas-tiles-page"));
});

afterAll(async () => {
  await opened?.close();
});

type Result = Record<string, { differing: number; frames: number; inked: number }>;

describe("markup tiles in Chromium", () => {
  it.each([1, 2])("compose what a fresh full paint shows after every kind of change, at device ratio %i", async (ratio) => {
    const results = await opened!.page.evaluate((r) => (window as unknown as { canvasTiles: { compare(ratio: number): Result } }).canvasTiles.compare(r), ratio);
    const pixels = 900 * 600 * ratio * ratio;
    expect(Object.keys(results)).toHaveLength(9);
    for (const [name, { differing, frames, inked }] of Object.entries(results)) {
      // Stray edge pixels only, as the benchmark's copy-against-fresh comparison allows; a
      // tile left stale after a change differs in thousands.
      expect({ name, within: differing <= pixels * 0.0005 }).toEqual({ name, within: true });
      expect({ name, settled: frames < 200, painted: inked > pixels * 0.05 }).toEqual({ name, settled: true, painted: true });
    }
  });
});
