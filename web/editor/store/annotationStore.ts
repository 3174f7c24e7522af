import type { Markup } from "../../markups/markup";

export type AnnotationOperation =
  | { op: "add"; annotation: Markup }
  | { op: "update"; id: string; changes: Partial<Markup> }
  | { op: "delete"; id: string };

export type HistoryEntry = (
  | { kind: "single"; forward: AnnotationOperation; inverse: AnnotationOperation }
  | { kind: "batch"; forward: AnnotationOperation[]; inverse: AnnotationOperation[] }
) & { gesture?: string };

export interface ApplyOptions {
  /** False for loading from storage: the history stays as it is. */
  record?: boolean;
  /** Updates of one gesture (a slider drag) fold into one history entry, undone in one step. */
  gesture?: string;
}

type UpdateOperation = Extract<AnnotationOperation, { op: "update" }>;

const operationsOf = (entry: HistoryEntry): AnnotationOperation[] => (entry.kind === "single" ? [entry.forward] : entry.forward);
const inversesOf = (entry: HistoryEntry): AnnotationOperation[] => (entry.kind === "single" ? [entry.inverse] : entry.inverse);
const onlyUpdates = (operations: AnnotationOperation[]): operations is UpdateOperation[] => operations.every((o) => o.op === "update");

/** Per markup, the changes of both lists; `first` wins where `firstWins`, else the later list. */
function mergeUpdates(earlier: UpdateOperation[], later: UpdateOperation[], firstWins: boolean): UpdateOperation[] {
  const merged = new Map<string, Partial<Markup>>();
  for (const [list, wins] of [[earlier, firstWins], [later, !firstWins]] as const) {
    for (const { id, changes } of list) merged.set(id, wins ? { ...merged.get(id), ...changes } : { ...changes, ...merged.get(id) });
  }
  return [...merged].map(([id, changes]) => ({ op: "update", id, changes }));
}

/** One entry for two steps of a gesture: the later forward changes, the earlier originals. */
function foldGesture(earlier: HistoryEntry, later: HistoryEntry): HistoryEntry | null {
  const [f1, f2, i1, i2] = [operationsOf(earlier), operationsOf(later), inversesOf(earlier), inversesOf(later)];
  if (!onlyUpdates(f1) || !onlyUpdates(f2) || !onlyUpdates(i1) || !onlyUpdates(i2)) return null;
  const forward = mergeUpdates(f1, f2, false);
  const inverse = mergeUpdates(i1, i2, true);
  if (forward.length === 1 && inverse.length === 1) return { kind: "single", forward: forward[0]!, inverse: inverse[0]!, gesture: later.gesture };
  return { kind: "batch", forward, inverse, gesture: later.gesture };
}

/** What a change event reports: one operation (the first of a batch), or the whole store emptied. */
export type StoreChange = AnnotationOperation | { op: "clear" };

export type ChangeHandler = (change: StoreChange, markups: ReadonlyMap<string, Markup>) => void;

function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object" && !Object.isFrozen(value) && !(value instanceof Date)) {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

/** Stored values are frozen copies: readers share them, nobody can change them in place. */
function copyOf<T>(value: T): T {
  return deepFreeze(structuredClone(value));
}

/** The markups of one editor, changed only through operations, with single and batch undo. */
export class AnnotationStore {
  private readonly markups = new Map<string, Markup>();
  private readonly handlers = new Set<ChangeHandler>();
  private undoStack: HistoryEntry[] = [];
  private redoStack: HistoryEntry[] = [];
  private lastStamp = 0;

  getAll(): Markup[] {
    return [...this.markups.values()];
  }

  getById(id: string): Markup | undefined {
    return this.markups.get(id);
  }

  /** Empties the store and its history; the lists, counts and undo buttons hear of it. */
  clearAll(): void {
    const changed = this.markups.size > 0 || this.canUndo() || this.canRedo();
    this.markups.clear();
    this.undoStack = [];
    this.redoStack = [];
    if (changed) this.notify({ op: "clear" });
  }

  apply(operation: AnnotationOperation, options: ApplyOptions = {}): void {
    const inverse = this.inverseOf(operation);
    this.mutate(operation);
    if (options.record ?? true) this.push({ kind: "single", forward: copyOf(operation), inverse, gesture: options.gesture });
    this.notify(operation);
  }

  /** All or nothing: a failing operation rolls back the earlier ones and the error is rethrown. */
  applyBatch(operations: readonly AnnotationOperation[], options: ApplyOptions = {}): void {
    if (operations.length === 0) return;
    const inverses: AnnotationOperation[] = [];
    try {
      for (const operation of operations) {
        const inverse = this.inverseOf(operation);
        this.mutate(operation);
        inverses.push(inverse);
      }
    } catch (error) {
      for (const inverse of inverses.reverse()) this.mutate(inverse);
      throw error;
    }
    inverses.reverse();
    if (options.record ?? true) this.push({ kind: "batch", forward: operations.map(copyOf), inverse: inverses, gesture: options.gesture });
    this.notify(operations[0]!);
  }

  undo(): boolean {
    const entry = this.undoStack.pop();
    if (!entry) return false;
    this.replay(entry.kind === "single" ? [entry.inverse] : entry.inverse);
    this.redoStack.push(entry);
    return true;
  }

  redo(): boolean {
    const entry = this.redoStack.pop();
    if (!entry) return false;
    this.replay(entry.kind === "single" ? [entry.forward] : entry.forward);
    this.undoStack.push(entry);
    return true;
  }

  canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  onChange(handler: ChangeHandler): () => void {
    this.handlers.add(handler);
    return () => {
      this.handlers.delete(handler);
    };
  }

  private replay(operations: readonly AnnotationOperation[]): void {
    if (operations.length === 0) return;
    for (const operation of operations) this.mutate(operation);
    this.notify(operations[0]!);
  }

  private push(entry: HistoryEntry): void {
    const last = this.undoStack.at(-1);
    const folded = entry.gesture !== undefined && last?.gesture === entry.gesture ? foldGesture(last, entry) : null;
    if (folded) this.undoStack[this.undoStack.length - 1] = folded;
    else this.undoStack.push(entry);
    this.redoStack = [];
  }

  private notify(change: StoreChange): void {
    const frozen = copyOf(change);
    const view: ReadonlyMap<string, Markup> = new Map(this.markups);
    for (const handler of [...this.handlers]) handler(frozen, view);
  }

  private stored(id: string): Markup {
    const markup = this.markups.get(id);
    if (!markup) throw new Error(`Annotation ${id} not found`);
    return markup;
  }

  private inverseOf(operation: AnnotationOperation): AnnotationOperation {
    switch (operation.op) {
      case "add":
        return { op: "delete", id: operation.annotation.id };
      case "delete":
        return { op: "add", annotation: this.stored(operation.id) };
      case "update": {
        const old = this.stored(operation.id) as unknown as Record<string, unknown>;
        const changes: Record<string, unknown> = {};
        // A key the markup lacked maps to undefined, which the update then removes.
        for (const key of Object.keys(operation.changes)) changes[key] = old[key];
        return { op: "update", id: operation.id, changes: changes as Partial<Markup> };
      }
    }
  }

  /** Later than every earlier stamp, so two edits in one millisecond still differ. */
  private stamp(): Date {
    this.lastStamp = Math.max(Date.now(), this.lastStamp + 1);
    return new Date(this.lastStamp);
  }

  private mutate(operation: AnnotationOperation): void {
    switch (operation.op) {
      case "add": {
        const { id } = operation.annotation;
        if (this.markups.has(id)) throw new Error(`Annotation ${id} already exists`);
        this.markups.set(id, copyOf(operation.annotation));
        return;
      }
      case "delete":
        this.stored(operation.id);
        this.markups.delete(operation.id);
        return;
      case "update": {
        const old = this.stored(operation.id);
        const next: Record<string, unknown> = {
          ...old,
          ...structuredClone(operation.changes),
          id: old.id,
          createdAt: old.createdAt,
          updatedAt: this.stamp(),
        };
        for (const key of Object.keys(next)) if (next[key] === undefined) delete next[key];
        this.markups.set(operation.id, deepFreeze(next) as unknown as Markup);
        return;
      }
    }
  }
}
