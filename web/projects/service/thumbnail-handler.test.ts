import { describe, expect, it, vi } from "vitest";
import { firstPageRenderer, type FirstPageEngines } from "./first-page";
import { thumbnailRequestHandler, type ThumbnailReply } from "./thumbnail-handler";

function documentOf(pageCount: number) {
  return { pageCount, pageToBase64: vi.fn(async () => "data:image/jpeg;base64,AA"), close: vi.fn() };
}

function worker(engines: Partial<FirstPageEngines>) {
  const replies: ThumbnailReply[] = [];
  const full: FirstPageEngines = {
    createPdfEngine: engines.createPdfEngine ?? vi.fn(async () => ({ loadDocument: async () => documentOf(1) })),
    openImage: engines.openImage ?? vi.fn(async () => documentOf(1)),
  };
  const handle = thumbnailRequestHandler(firstPageRenderer(full), (reply) => replies.push(reply));
  const ask = (id: number, mime?: string) => handle({ id, buffer: new Uint8Array([1]).buffer, maxPx: 240, mime });
  return { replies, ask, engines: full };
}

describe("the thumbnail worker's handler", () => {
  it("answers a PDF without pages with no picture and closes it", async () => {
    const empty = documentOf(0);
    const { replies, ask } = worker({ createPdfEngine: async () => ({ loadDocument: async () => empty }) });
    await ask(7);
    expect(replies).toEqual([{ id: 7, ok: true, url: null }]);
    expect(empty.close).toHaveBeenCalled();
  });

  it("renders a PNG without ever creating the PDF engine", async () => {
    const { replies, ask, engines } = worker({});
    await ask(1, "image/png");
    expect(replies).toEqual([{ id: 1, ok: true, url: "data:image/jpeg;base64,AA" }]);
    expect(engines.createPdfEngine).not.toHaveBeenCalled();
    expect(engines.openImage).toHaveBeenCalledWith(expect.any(Uint8Array), "image/png");
  });

  it("answers a failed engine creation and tries again on the next request, then keeps the engine", async () => {
    const createPdfEngine = vi.fn()
      .mockRejectedValueOnce(new Error("wasm fetch failed"))
      .mockResolvedValue({ loadDocument: async () => documentOf(2) });
    const { replies, ask } = worker({ createPdfEngine });
    await ask(1);
    await ask(2);
    await ask(3);
    expect(replies).toEqual([
      { id: 1, ok: false, error: "wasm fetch failed" },
      { id: 2, ok: true, url: "data:image/jpeg;base64,AA" },
      { id: 3, ok: true, url: "data:image/jpeg;base64,AA" },
    ]);
    expect(createPdfEngine).toHaveBeenCalledTimes(2);
  });

  it("closes a document whose render failed and answers the failure", async () => {
    const broken = { ...documentOf(1), pageToBase64: async () => Promise.reject(new Error("bad page")) };
    const { replies, ask } = worker({ createPdfEngine: async () => ({ loadDocument: async () => broken }) });
    await ask(4);
    expect(replies).toEqual([{ id: 4, ok: false, error: "bad page" }]);
    expect(broken.close).toHaveBeenCalled();
  });
});
