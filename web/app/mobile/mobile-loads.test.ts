import { act, renderHook, waitFor } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { createStorageAdapter } from "../../core/offline/storage-adapter";
import { createOfflinePinStore } from "../../markups/offline/pinStore";
import type { ProjectView, SheetView } from "../../projects/service";
import { openMobileSheet, type MobileOpenDeps } from "./open-mobile-sheet";
import { useMobileProjects, type ProjectSources } from "./use-mobile-projects";

const user = { id: "u1", name: "김", email: "k@example.com" };
const project = (id: string) => ({ id, name: id, sheets: [] }) as unknown as ProjectView;
const newStore = async () => createOfflinePinStore(await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("the mobile project list", () => {
  it("drops a slow load that lands after a newer one", async () => {
    const store = await newStore();
    const slow = deferred<ProjectView[]>();
    const answers = [slow.promise, Promise.resolve([project("new")])];
    const sources: ProjectSources = { openStore: async () => store, load: () => answers.shift()! };
    const { result } = renderHook(() => useMobileProjects(user, true, "ko", "failed", sources));
    act(() => result.current.reload());
    await waitFor(() => expect(result.current.projects?.map((p) => p.id)).toEqual(["new"]));
    await act(async () => slow.resolve([project("old")]));
    expect(result.current.projects?.map((p) => p.id)).toEqual(["new"]);
  });

  it("shows the user's copy kept on the device while offline, and the fallback text for a bare failure", async () => {
    const store = await newStore();
    const online = renderHook(() => useMobileProjects(user, true, "ko", "failed", { openStore: async () => store, load: async () => [project("p1")] }));
    await waitFor(() => expect(online.result.current.projects).toHaveLength(1));
    await expect.poll(() => store.getCachedProjects("u1")).toHaveLength(1);
    const offline = renderHook(() => useMobileProjects(user, false, "ko", "failed", { openStore: async () => store, load: () => Promise.reject(new Error("no")) }));
    await waitFor(() => expect(offline.result.current.projects?.map((p) => p.id)).toEqual(["p1"]));
    const stranger = renderHook(() => useMobileProjects({ ...user, id: "u2" }, false, "ko", "failed", { openStore: async () => store, load: async () => [] }));
    await waitFor(() => expect(stranger.result.current.projects).toEqual([]));
    const failing = renderHook(() => useMobileProjects(user, true, "ko", "failed", { openStore: async () => null, load: () => Promise.reject(new Error("")) }));
    await waitFor(() => expect(failing.result.current.error).toBe("failed"));
  });
});

describe("opening a sheet on the phone", () => {
  const sheet = { id: "s2", name: "평면도", fileType: "pdf", sheetNo: "A-101" } as SheetView;
  const bytes = new Uint8Array([37, 80, 68, 70]);
  const deps = (over: Partial<MobileOpenDeps> = {}): MobileOpenDeps => ({
    store: null,
    download: async () => new File([bytes], "A-101.pdf", { type: "application/pdf" }),
    listVersions: async () => [{ id: "s1", versionNo: 1 }, { id: "s2", versionNo: 2 }] as never,
    ...over,
  });

  it("opens the device's copy read-only offline and refuses a sheet with no copy", async () => {
    const store = { getCachedPdf: async (id: string) => (id === "s2" ? bytes : undefined), refreshPdfIfPinned: async () => undefined };
    await expect(openMobileSheet(sheet, false, deps({ store }))).resolves.toMatchObject({ kind: "ready", readOnly: true, chainId: null, file: { bytes, type: "application/pdf" } });
    await expect(openMobileSheet({ ...sheet, id: "s9" }, false, deps({ store }))).resolves.toEqual({ kind: "failed", reason: "notSavedViewer" });
  });

  it("downloads online, names the chain by version 1 and tells IFC and a missing file apart", async () => {
    await expect(openMobileSheet(sheet, true, deps())).resolves.toMatchObject({ kind: "ready", readOnly: false, chainId: "s1" });
    await expect(openMobileSheet(sheet, true, deps({ listVersions: () => Promise.reject(new Error("x")) }))).resolves.toMatchObject({ chainId: null });
    await expect(openMobileSheet(sheet, true, deps({ download: async () => null }))).resolves.toEqual({ kind: "failed", reason: "noFile" });
    await expect(openMobileSheet({ ...sheet, fileType: "ifc" }, true, deps())).resolves.toEqual({ kind: "failed", reason: "ifcUnsupportedLong" });
  });
});
