import { describe, expect, it, vi } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { deleteMany, moveMany } from "./annotationActions";
import { AnnotationStore } from "./annotationStore";

const a = testMarkup({ id: "a", label: "A" });
const b = testMarkup({ id: "b", label: "B" });
const c = testMarkup({ id: "c", label: "C" });

function storeWith(...markups: ReturnType<typeof testMarkup>[]): AnnotationStore {
  const store = new AnnotationStore();
  store.applyBatch(markups.map((annotation) => ({ op: "add" as const, annotation })), { record: false });
  return store;
}

const ids = (store: AnnotationStore) => store.getAll().map((m) => m.id);

describe("AnnotationStore", () => {
  it("tells its readers when it is emptied, history included, and stays quiet when nothing changes", () => {
    const store = storeWith(a, b);
    store.apply({ op: "add", annotation: c });
    const events = vi.fn();
    store.onChange(events);
    store.clearAll();
    expect(events).toHaveBeenCalledTimes(1);
    expect(events.mock.calls[0]![0]).toEqual({ op: "clear" });
    expect([ids(store), store.canUndo()]).toEqual([[], false]);
    store.clearAll();
    expect(events).toHaveBeenCalledTimes(1);
  });

  it("undoes a batch in one step and redoes it in its first order, one event each", () => {
    const store = storeWith(a);
    const events = vi.fn();
    store.onChange(events);
    store.applyBatch([
      { op: "add", annotation: b },
      { op: "update", id: "a", changes: { label: "A2" } },
      { op: "add", annotation: c },
    ]);
    expect(events).toHaveBeenCalledTimes(1);
    expect(events.mock.calls[0]![0]).toMatchObject({ op: "add", annotation: { id: "b" } });
    expect(store.undo()).toBe(true);
    expect(ids(store)).toEqual(["a"]);
    expect(store.getById("a")!.label).toBe("A");
    // The inverses run reversed, so the first one notified deletes the last add.
    expect(events.mock.calls[1]![0]).toEqual({ op: "delete", id: "c" });
    expect(store.redo()).toBe(true);
    expect(ids(store)).toEqual(["a", "b", "c"]);
    expect(events).toHaveBeenCalledTimes(3);
    expect(store.redo()).toBe(false);
  });

  it("restores keys the markup lacked by removing them again", () => {
    const store = storeWith(a);
    store.apply({ op: "update", id: "a", changes: { subject: "기둥", label: "x" } });
    store.undo();
    const restored = store.getById("a")!;
    expect("subject" in restored).toBe(false);
    expect(restored.label).toBe("A");
  });

  it("stamps a later updatedAt on every update, undo included, even within one millisecond", () => {
    vi.useFakeTimers({ now: new Date("2026-03-01T00:00:00Z") });
    try {
      const store = storeWith(a);
      store.apply({ op: "update", id: "a", changes: { label: "1" } });
      const first = store.getById("a")!.updatedAt.getTime();
      store.apply({ op: "update", id: "a", changes: { label: "2" } });
      const second = store.getById("a")!.updatedAt.getTime();
      store.undo();
      const third = store.getById("a")!.updatedAt.getTime();
      expect(second).toBeGreaterThan(first);
      expect(third).toBeGreaterThan(second);
      expect(store.getById("a")!.createdAt).toEqual(a.createdAt);
    } finally {
      vi.useRealTimers();
    }
  });

  it("leaves the history alone for record false", () => {
    const store = storeWith(a, b);
    store.apply({ op: "delete", id: "a" }, { record: false });
    expect(store.canUndo()).toBe(false);
    expect(ids(store)).toEqual(["b"]);
  });

  it("rolls back a batch that fails part-way: no change, no entry, no event", () => {
    const store = storeWith(a);
    const events = vi.fn();
    store.onChange(events);
    expect(() =>
      store.applyBatch([
        { op: "update", id: "a", changes: { label: "changed" } },
        { op: "add", annotation: b },
        { op: "delete", id: "missing" },
      ]),
    ).toThrow("Annotation missing not found");
    expect(ids(store)).toEqual(["a"]);
    expect(store.getById("a")!.label).toBe("A");
    expect(store.canUndo()).toBe(false);
    expect(events).not.toHaveBeenCalled();
  });

  it.each([
    ["an add of a stored id", { op: "add" as const, annotation: a }, "Annotation a already exists"],
    ["an update of a missing id", { op: "update" as const, id: "z", changes: {} }, "Annotation z not found"],
  ])("fails %s", (_name, operation, message) => {
    const store = storeWith(a);
    expect(() => store.apply(operation)).toThrow(message);
    expect(store.canUndo()).toBe(false);
  });

  it("keeps stored markups out of reach of the caller", () => {
    const original = testMarkup({ id: "m", geometry: { type: "line", points: [{ x: 1, y: 1 }] } });
    const store = storeWith(original);
    original.geometry.points[0]!.x = 99;
    const stored = store.getById("m")!;
    expect(stored.geometry.points[0]!.x).toBe(1);
    expect(() => {
      (stored.geometry.points[0] as { x: number }).x = 5;
    }).toThrow();
  });
});

describe("deleteMany and moveMany", () => {
  it("make no history entry when nothing changes", () => {
    const store = storeWith(a);
    deleteMany(store, ["missing"]);
    moveMany(store, ["a"], 0, 0);
    moveMany(store, ["missing"], 5, 5);
    expect(store.canUndo()).toBe(false);
  });

  it("move every point of the stored markups in one undoable step", () => {
    const line = testMarkup({ id: "l", geometry: { type: "line", points: [{ x: 1, y: 2 }, { x: 3, y: 4 }] } });
    const store = storeWith(line, b);
    moveMany(store, ["l", "missing"], 10, -1);
    expect(store.getById("l")!.geometry.points).toEqual([{ x: 11, y: 1 }, { x: 13, y: 3 }]);
    deleteMany(store, ["l", "b", "missing"]);
    expect(ids(store)).toEqual([]);
    store.undo();
    expect(ids(store).sort()).toEqual(["b", "l"]);
    store.undo();
    expect(store.getById("l")!.geometry.points).toEqual(line.geometry.points);
  });
});
