import { renderHook, waitFor } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it, vi } from "vitest";
import { createStorageAdapter } from "../core/offline/storage-adapter";
import { createOfflinePinStore, type OfflinePinStore } from "../markups/offline/pinStore";

const fake = vi.hoisted(() => ({
  loadProjects: vi.fn(),
  store: null as OfflinePinStore | null,
}));
vi.mock("../core/backend/client", () => ({ supabase: {}, supabaseConfigured: true }));
vi.mock("../markups/offline/pinStore", async (original) => ({
  ...(await original<typeof import("../markups/offline/pinStore")>()),
  getOfflinePinStore: async () => fake.store,
}));
vi.mock("../projects/service", () => ({
  loadProjects: fake.loadProjects,
  listProjectFolders: async () => [],
  listMyPendingInvitations: async () => [],
  ensurePageSheetThumbnail: async () => undefined,
}));

const { useProjectList } = await import("./use-project-list");
const me = { id: "u1", name: "김", email: "k@example.com" };
const t = (key: string) => key;

describe("the project list offline", () => {
  it("keeps each load on the device and shows it, marked as cached, when a later load fails", async () => {
    fake.store = createOfflinePinStore(await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }));
    fake.loadProjects.mockResolvedValueOnce([{ id: "p1", name: "현장", sheets: [] }]);
    const first = renderHook(() => useProjectList(me, t));
    await waitFor(() => expect(first.result.current.loaded).toBe(true));
    await waitFor(async () => expect(await fake.store!.getCachedProjects("u1")).toEqual([{ id: "p1", name: "현장", sheets: [] }]));
    first.unmount();

    fake.loadProjects.mockRejectedValue(new Error("Failed to fetch"));
    const offline = renderHook(() => useProjectList(me, t));
    await waitFor(() => expect(offline.result.current.loaded).toBe(true));
    expect([offline.result.current.projects.map((p) => p.id), offline.result.current.fromCache, offline.result.current.error]).toEqual([["p1"], true, ""]);
    offline.unmount();

    // Another user on this device gets no one else's list.
    const stranger = renderHook(() => useProjectList({ ...me, id: "u2" }, t));
    await waitFor(() => expect(stranger.result.current.loaded).toBe(true));
    expect([stranger.result.current.projects, stranger.result.current.fromCache, stranger.result.current.error]).toEqual([[], false, "Failed to fetch"]);
  });

  it("shows the failure, not an empty offline dashboard, when the list kept is empty", async () => {
    fake.store = createOfflinePinStore(await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }));
    await fake.store.cacheProjects("u1", []);
    fake.loadProjects.mockRejectedValue(new Error("Failed to fetch"));
    const offline = renderHook(() => useProjectList(me, t));
    await waitFor(() => expect(offline.result.current.loaded).toBe(true));
    expect([offline.result.current.fromCache, offline.result.current.error]).toEqual([false, "Failed to fetch"]);
  });
});
