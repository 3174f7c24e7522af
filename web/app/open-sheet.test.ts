import { describe, expect, it, vi } from "vitest";
import type { SheetView } from "../projects/service";
import { OfflineUnavailableError } from "../markups/offline/pageOffline";
import { CLOSED_EDITOR, createSheetOpener, type EditorState, type SheetOpenerDeps } from "./open-sheet";

const sheet = (id: string, patch: Partial<SheetView> = {}) =>
  ({ id, name: id, sheetNo: id, versionNo: 2, storagePath: `p/${id}__v2.pdf`, fileType: "pdf", ...patch }) as SheetView;

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function harness(patch: Partial<SheetOpenerDeps> = {}) {
  let state: EditorState = CLOSED_EDITOR;
  const downloads = new Map<string, ReturnType<typeof deferred<File | null>>>();
  const deps: SheetOpenerDeps = {
    backend: true,
    online: () => true,
    projectId: () => "p",
    listSheetVersions: async () => [{ id: "v1-id", versionNo: 1 } as never],
    downloadSheetFile: (s) => {
      const d = deferred<File | null>();
      downloads.set(s.id, d);
      return d.promise;
    },
    startBackfill: vi.fn(),
    update: (p) => (state = { ...state, ...p }),
    setRoute: vi.fn(),
    setError: vi.fn(),
    errorText: (e) => (e instanceof OfflineUnavailableError ? "not pinned" : e instanceof Error && e.message ? e.message : "load failed"),
    setFromShell: vi.fn(),
    ...patch,
  };
  return { opener: createSheetOpener(deps), deps, downloads, state: () => state };
}

const file = (text: string) => new File([text], `${text}.pdf`, { type: "application/pdf" });

describe("openSheet", () => {
  it("drops a late download of an earlier open: B's file and save target stay B's", async () => {
    const h = harness();
    const a = h.opener.open(sheet("A"));
    const b = h.opener.open(sheet("B"));
    await Promise.resolve();
    h.downloads.get("B")!.resolve(file("B"));
    await b;
    h.downloads.get("A")!.resolve(file("A"));
    await a;
    expect([h.state().file?.name, h.state().currentSheet?.id, h.state().viewedSheetId, h.state().opening]).toEqual(["B.pdf", "B", "B", false]);
    expect(h.state().chainId).toBe("v1-id");
  });

  it("drops a download that finishes after the editor was left", async () => {
    const h = harness();
    const a = h.opener.open(sheet("A"));
    h.opener.leave();
    await Promise.resolve();
    h.downloads.get("A")!.resolve(file("A"));
    await a;
    expect([h.state().file, h.state().currentSheet]).toEqual([null, null]);
    expect(h.deps.setRoute).toHaveBeenLastCalledWith("project");
  });

  it("keeps a read-only open without a save target and starts no backfill", async () => {
    const h = harness();
    const done = h.opener.open(sheet("A", { versionNo: 1, sheetNo: null }), { readOnly: true });
    await Promise.resolve();
    h.downloads.get("A")!.resolve(file("A"));
    await done;
    expect([h.state().readOnly, h.state().currentSheet, h.state().chainId]).toEqual([true, null, "A"]);
    expect(h.deps.startBackfill).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<SheetOpenerDeps>, string]>([
    ["offline without a copy", { online: () => false }, "not pinned"],
    ["a failed download", { downloadSheetFile: () => Promise.reject(new Error("object missing")) }, "object missing"],
    ["an empty download", { downloadSheetFile: async () => null }, "load failed"],
  ])("sends %s back to the project with its error", async (_name, patch, text) => {
    const h = harness(patch);
    await h.opener.open(sheet("A"));
    expect(h.deps.setError).toHaveBeenLastCalledWith(text);
    expect(h.deps.setRoute).toHaveBeenLastCalledWith("project");
    expect([h.state().viewedSheetId, h.state().currentSheet, h.state().opening]).toEqual([null, null, false]);
  });

  it("numbers drawing-pin focus and opens an empty editor for no sheet", async () => {
    const h = harness();
    await h.opener.open(null, { focusDrawingPin: { page: 0, x: 1, y: 2 } });
    expect(h.state().focus.drawingPin).toEqual({ page: 0, x: 1, y: 2, nonce: 1 });
    h.opener.focusPin({ page: 1, x: 0, y: 0 });
    expect(h.state().focus.drawingPin?.nonce).toBe(2);
    expect(h.deps.setRoute).toHaveBeenCalledWith("editor");
  });
});

describe("opening a pinned copy", () => {
  const copy = (complete: boolean) => async () => ({ bytes: new Uint8Array([37, 80]), complete });
  it.each<[string, Partial<SheetOpenerDeps>, { readOnly?: boolean }, [boolean, string, string | null]]>([
    ["offline, complete: editable", { online: () => false, storedCopy: copy(true) }, {}, [false, "version", "A"]],
    ["offline, incomplete: read-only for being offline", { online: () => false, storedCopy: copy(false) }, {}, [true, "offline", null]],
    ["an old version stays read-only with a copy", { online: () => false, storedCopy: copy(true) }, { readOnly: true }, [true, "version", null]],
    ["online, incomplete: editable", { storedCopy: copy(false) }, {}, [false, "version", "A"]],
  ])("%s", async (_name, patch, options, [readOnly, reason, current]) => {
    const h = harness(patch);
    await h.opener.open(sheet("A", { fileType: "png" }), options);
    expect([h.state().readOnly, h.state().readOnlyReason, h.state().currentSheet?.id ?? null]).toEqual([readOnly, reason, current]);
    expect(h.state().file).toEqual({ bytes: new Uint8Array([37, 80]), name: "A.png", type: "image/png" });
    expect(h.downloads.size).toBe(0);
    expect(h.deps.startBackfill).toHaveBeenCalledTimes(current ? 1 : 0);
  });

  it("hands a download to the pin store when there is no copy", async () => {
    const refreshPinnedFile = vi.fn(async () => undefined);
    const h = harness({ storedCopy: async () => null, refreshPinnedFile });
    const done = h.opener.open(sheet("A"));
    await vi.waitFor(() => expect(h.downloads.has("A")).toBe(true));
    const downloaded = file("A");
    h.downloads.get("A")!.resolve(downloaded);
    await done;
    expect(refreshPinnedFile).toHaveBeenCalledWith(expect.objectContaining({ id: "A" }), downloaded);
  });
});

describe("closing the editor by the browser history", () => {
  it("drops a download still running without changing the page", async () => {
    const h = harness();
    const a = h.opener.open(sheet("A"));
    vi.mocked(h.deps.setRoute).mockClear();
    h.opener.close();
    await Promise.resolve();
    h.downloads.get("A")!.resolve(file("A"));
    await a;
    expect([h.state().file, h.state().currentSheet, h.state().opening]).toEqual([null, null, false]);
    expect(h.deps.setRoute).not.toHaveBeenCalled();
  });
});
