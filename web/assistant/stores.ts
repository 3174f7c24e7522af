// In-memory suggestion and findings stores of one editor; every change tells each
// listener the full list, in insertion order.
import type { Finding, Suggestion } from "./types";

type Listener<T> = (all: T[]) => void;

function createListStore<T extends { id: string; status: string }>() {
  const items = new Map<string, T>();
  const listeners = new Set<Listener<T>>();
  const all = () => [...items.values()];
  const notify = () => {
    const list = all();
    for (const listener of listeners) listener(list);
  };
  return {
    items,
    notify,
    getAll: all,
    getPending: () => all().filter((item) => item.status === "pending"),
    getById: (id: string) => items.get(id),
    onChange(listener: Listener<T>): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    put(item: T): void {
      items.set(item.id, item);
      notify();
    },
  };
}

function existing<T>(items: Map<string, T>, kind: string, id: string): T {
  const item = items.get(id);
  if (!item) throw new Error(`${kind} ${id} not found`);
  return item;
}

function pending<T extends { status: string }>(items: Map<string, T>, kind: string, id: string, open: readonly string[] = ["pending"]): T {
  const item = existing(items, kind, id);
  if (!open.includes(item.status)) throw new Error(`${kind} ${id} is not pending`);
  return item;
}

// An edited suggestion is still open: its card keeps accept, so accept must take it.
const OPEN_SUGGESTION = ["pending", "edited"];

export interface SuggestionStore {
  add(suggestion: Suggestion): void;
  accept(id: string): Suggestion;
  edit(id: string, valueInSqm: number, displayText: string): Suggestion;
  reject(id: string): Suggestion;
  getAll(): Suggestion[];
  getPending(): Suggestion[];
  getById(id: string): Suggestion | undefined;
  onChange(listener: Listener<Suggestion>): () => void;
}

export function createSuggestionStore(): SuggestionStore {
  const store = createListStore<Suggestion>();
  const update = (next: Suggestion) => {
    store.put(next);
    return next;
  };
  return {
    add: (suggestion) => store.put(suggestion),
    accept: (id) => update({ ...pending(store.items, "Suggestion", id, OPEN_SUGGESTION), status: "accepted" }),
    edit(id, valueInSqm, displayText) {
      const s = existing(store.items, "Suggestion", id);
      return update({ ...s, status: "edited", result: { ...s.result, valueInSqm, displayText } });
    },
    reject: (id) => update({ ...existing(store.items, "Suggestion", id), status: "rejected" }),
    getAll: store.getAll,
    getPending: store.getPending,
    getById: store.getById,
    onChange: store.onChange,
  };
}

export interface FindingsStore {
  add(finding: Finding): void;
  accept(id: string): Finding;
  reject(id: string): Finding;
  getAll(): Finding[];
  getPending(): Finding[];
  getById(id: string): Finding | undefined;
  clear(): void;
  onChange(listener: Listener<Finding>): () => void;
}

export function createFindingsStore(): FindingsStore {
  const store = createListStore<Finding>();
  const settle = (id: string, status: "accepted" | "rejected") => {
    const next = { ...pending(store.items, "Finding", id), status };
    store.put(next);
    return next;
  };
  return {
    add: (finding) => store.put(finding),
    accept: (id) => settle(id, "accepted"),
    reject: (id) => settle(id, "rejected"),
    getAll: store.getAll,
    getPending: store.getPending,
    getById: store.getById,
    clear() {
      store.items.clear();
      store.notify();
    },
    onChange: store.onChange,
  };
}
