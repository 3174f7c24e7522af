import { describe, expect, it, vi } from "vitest";
import { createMarkupCallbacks, type MarkupSheetContext, type OfflineMarkupStore } from "./callbacks";
import type { MarkupService } from "./service/markupService";
import { testMarkup } from "./testMarkup";

describe("callbacks held to one sheet", () => {
  it("save to their sheet after the shell moved on, following only the online flag", async () => {
    let context: MarkupSheetContext = { currentSheetId: "A", viewedSheetId: "A", projectId: "p", userId: "u", online: true };
    const persistMarkups = vi.fn(async () => ({ upserted: 1, softDeleted: 0, upsertedIds: ["row"] }));
    const offline: OfflineMarkupStore = { loadMarkups: vi.fn(async () => []), persistMarkups: vi.fn(async () => undefined) };
    const shared = createMarkupCallbacks({ getContext: () => context, service: { persistMarkups } as unknown as MarkupService, offline, locks: null });
    const heldToA = shared.forSheet({ currentSheetId: "A", viewedSheetId: "A", projectId: "p", userId: "u" });

    // The editor of A saves while it closes: the shell already cleared its sheet.
    context = { currentSheetId: null, viewedSheetId: null, projectId: "p", userId: "u", online: true };
    const markup = testMarkup({ id: "m1", author: "u" });
    await heldToA.onPersistMarkups([markup], []);
    expect(await shared.onPersistMarkups([markup], [])).toBeNull();
    expect(persistMarkups).toHaveBeenCalledTimes(1);
    expect(persistMarkups).toHaveBeenCalledWith("A", "p", [markup], "u", []);

    context = { ...context, currentSheetId: "B", viewedSheetId: "B", online: false };
    await heldToA.onPersistOfflineMarkups([markup], []);
    expect(offline.persistMarkups).toHaveBeenCalledWith("A", "p", "u", [markup]);
  });
});
