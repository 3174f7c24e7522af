import { describe, expect, it } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { AnnotationStore } from "../store/annotationStore";
import { placeInFile } from "./useMarkupLoading";

describe("placeInFile", () => {
  it("keeps a markup whose id another open file already uses, under a fresh id, and skips repeats", () => {
    const store = new AnnotationStore();
    store.apply({ op: "add", annotation: testMarkup({ id: "ann_1", fileId: "f0", sheetId: "f0:0" }) });
    store.apply({ op: "add", annotation: testMarkup({ id: "ann_2", fileId: "f1", sheetId: "f1:0" }) });
    const read = [testMarkup({ id: "ann_1", label: "B" }), testMarkup({ id: "ann_2" }), testMarkup({ id: "ann_1", label: "again" }), testMarkup({ id: "ann_3", pageIndex: 2 })];
    const placed = placeInFile(read, store, "f1");
    expect(placed.map((m) => m.label ?? m.id)).toEqual(["B", "ann_3"]);
    expect(placed[0]!.id).not.toBe("ann_1");
    expect(placed[1]).toMatchObject({ id: "ann_3", fileId: "f1", sheetId: "f1:2" });
    store.applyBatch(placed.map((annotation) => ({ op: "add" as const, annotation })));
    expect(store.getAll()).toHaveLength(4);
  });
});
