import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDocumentPage, type DocumentPage } from "../support/document-page";

// The markup layer's tiles in real Chromium: after each kind of change the composed frame
// matches a fresh full paint of the same frame, at device ratio 1 and 2, with the tiles
// painted by the workers, or on the page when a worker throws.

let opened: DocumentPage | undefined;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "canvas-tiles-page"), { worker: true });
});

afterAll(async () => {
  await opened?.close();
});

type Outcome = { results: Record<string, { differing: number; frames: number; inked: number }>; fromWorkers: number; warnings: number };
type Workers = "working" | "throwing" | "missing";

const compare = (ratio: number, workers: Workers, only?: string[]) =>
  opened!.page.evaluate(
    ([r, w, o]) => (window as unknown as { canvasTiles: { compare(ratio: number, workers: Workers, only?: string[]): Promise<Outcome> } }).canvasTiles.compare(r as number, w as Workers, o as string[] | undefined),
    [ratio, workers, only] as const,
  );

function expectMatches(results: Outcome["results"], ratio: number): void {
  const pixels = 900 * 600 * ratio * ratio;
  for (const [name, { differing, frames, inked }] of Object.entries(results)) {
    // Stray edge pixels only, as the benchmark's copy-against-fresh comparison allows; a
    // tile left stale after a change differs in thousands.
    expect({ name, within: differing <= pixels * 0.0005 }).toEqual({ name, within: true });
    expect({ name, settled: frames < 5000, painted: inked > pixels * 0.05 }).toEqual({ name, settled: true, painted: true });
  }
}

describe("markup tiles in Chromium", () => {
  it.each([1, 2])("compose what a fresh full paint shows after every kind of change, painted by the workers, at device ratio %i", async (ratio) => {
    const { results, fromWorkers, warnings } = await compare(ratio, "working");
    expect(Object.keys(results)).toHaveLength(10);
    expectMatches(results, ratio);
    expect({ fromWorkers: fromWorkers > 0, warnings }).toEqual({ fromWorkers: true, warnings: 0 });
  });

  it.each<[Workers, string[]]>([
    ["throwing", ["an edit inside one tile", "a zoom step", "a markup added and one deleted"]],
    ["missing", ["an edit inside one tile", "a zoom step"]],
  ])("paints on the page the tiles of %s workers, warning once and leaving nothing blank", async (workers, names) => {
    for (const name of names) {
      const { results, warnings } = await compare(1, workers, [name]);
      expect(Object.keys(results)).toEqual([name]);
      expectMatches(results, 1);
      expect({ name, warnings }).toEqual({ name, warnings: 1 });
    }
  });
});
