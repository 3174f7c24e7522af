// When and where the editor persists the user's own markups. Saves of one editor run
// one after another: autosave, retry, the explicit save and the leave flush share one
// queue, so a later save always starts from the baseline the earlier one left.
import { buildMarkupBaseline, markupsDifferFromBaseline, type MarkupBaseline } from "../../markups/baseline";
import type { Markup } from "../../markups/markup";
import type { DrawingEditorProps, PersistMarkups } from "../contract";

export const AUTOSAVE_DELAY_MS = 700;

export type AutosaveStatus = "idle" | "saving" | "saved" | "error";
/** While offline saves go to the device: how many own edits there wait for the next flush (null: unknown). */
export interface DeviceSaveState {
  pending: number | null;
}
export type SaveKind = "autosave" | "retry" | "flush" | "explicit";

type TargetProps = Pick<DrawingEditorProps, "online" | "onPersistMarkups" | "onPersistOfflineMarkups" | "onAutoShareMarkups">;

/** Offline → the offline cache (or nothing); a live session → auto-share when given; else the difference save. */
export function autosaveTarget(props: TargetProps, sessionActive: boolean): PersistMarkups | undefined {
  if (props.online === false) return props.onPersistOfflineMarkups;
  if (sessionActive && props.onAutoShareMarkups) return props.onAutoShareMarkups;
  return props.onPersistMarkups;
}

export type ExplicitSaveRoute = "offline" | "persist" | "sheet" | "file";

type RouteProps = Pick<DrawingEditorProps, "online" | "onPersistMarkups" | "onPersistOfflineMarkups" | "onSaveToSheet">;

/** Table storage when given (the offline cache while offline), else the sheet's bytes, else a local file. */
export function explicitSaveRoute(props: RouteProps): ExplicitSaveRoute {
  if (props.online === false && props.onPersistOfflineMarkups) return "offline";
  if (props.onPersistMarkups) return "persist";
  if (props.onSaveToSheet) return "sheet";
  return "file";
}

/** What a save of own markups would send now, or nothing while a guard (read-only, load pending, no target) holds. */
export interface PendingSave {
  target: PersistMarkups;
  own: Markup[];
}

export interface SaveSchedulerDeps {
  current(): PendingSave | null;
  setStatus(status: AutosaveStatus): void;
  onStart?(kind: SaveKind, own: readonly Markup[]): void;
  onSaved(kind: SaveKind, own: readonly Markup[]): void;
  /** What the target answered, after every successful save of own markups (explicit ones too). */
  onPersisted?(result: unknown): void;
  onFailed(kind: SaveKind, error: unknown): void;
  /** Synchronous: keeps what the leave flush (or a save still running) has to send, should the page go first. */
  journal?(pending: PendingSave, lastSavedIds: string[]): void;
  delayMs?: number;
}

export class SaveScheduler {
  private baseline: MarkupBaseline = new Map();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private statusBeforeTimer: AutosaveStatus = "idle";
  private status: AutosaveStatus = "idle";
  private queue: Promise<void> = Promise.resolve();
  private queued = 0;
  private changedWhileBusy = false;
  private disposed = false;

  constructor(private readonly deps: SaveSchedulerDeps) {}

  /** Client ids of the last successful save of own markups. */
  lastSavedIds(): string[] {
    return [...this.baseline.keys()];
  }

  /** Loaded own markups count as saved. */
  extendBaseline(markups: readonly Markup[]): void {
    for (const [id, stamp] of buildMarkupBaseline(markups)) this.baseline.set(id, stamp);
  }

  /** Ids someone else deleted for the user: gone from the server, so not to be deleted again. */
  dropFromBaseline(ids: readonly string[]): void {
    for (const id of ids) this.baseline.delete(id);
  }

  resetBaseline(): void {
    this.baseline = new Map();
  }

  get busy(): boolean {
    return this.queued > 0;
  }

  get pending(): boolean {
    return this.timer !== undefined || this.changedWhileBusy;
  }

  /** Re-evaluates after any change of the markups or of what decides the target. */
  changed(): void {
    if (this.disposed) return;
    if (this.busy) {
      this.changedWhileBusy = true;
      return;
    }
    const next = this.deps.current();
    if (!next || !markupsDifferFromBaseline(next.own, this.baseline)) return;
    if (this.timer === undefined) this.statusBeforeTimer = this.status;
    else clearTimeout(this.timer);
    this.setStatus("saving");
    this.timer = setTimeout(() => this.fire(), this.deps.delayMs ?? AUTOSAVE_DELAY_MS);
  }

  /** The error chip's retry: saves even when nothing differs. */
  retry(): Promise<void> {
    this.cancelTimer();
    return this.enqueue(async () => {
      const next = this.deps.current();
      if (next) await this.persist("retry", next);
    });
  }

  /** On leaving: starts the pending save without waiting for the timer; callers need not await it. */
  flush(): void {
    if (!this.pending && !this.busy) return;
    const next = this.deps.current();
    if (next && markupsDifferFromBaseline(next.own, this.baseline)) this.deps.journal?.(next, this.lastSavedIds());
    if (!this.pending) return;
    this.cancelTimer();
    this.changedWhileBusy = false;
    if (!next) return;
    void this.enqueue(async () => {
      if (markupsDifferFromBaseline(next.own, this.baseline)) await this.persist("flush", next);
    });
  }

  /** Runs an explicit save in the queue; a pending autosave is folded into it. */
  explicit<T>(job: (scheduler: SaveScheduler) => Promise<T>): Promise<T> {
    const folded = this.timer !== undefined;
    if (folded) {
      this.cancelTimer();
      this.changedWhileBusy = true;
    }
    return this.enqueue(async () => {
      const result = await job(this);
      // The folded autosave had put the chip on "saving"; it settles with the explicit save.
      if (folded) this.settleFoldedStatus();
      return result;
    });
  }

  /** Sends own markups with the last saved ids; on success they become the baseline. Throws on failure. */
  async persistOwn(target: PersistMarkups, own: Markup[]): Promise<void> {
    const result = await target(own, this.lastSavedIds());
    this.baseline = buildMarkupBaseline(own);
    this.deps.onPersisted?.(result);
  }

  dispose(): void {
    this.cancelTimer();
    this.disposed = true;
  }

  private fire(): void {
    this.timer = undefined;
    const next = this.deps.current();
    if (!next || !markupsDifferFromBaseline(next.own, this.baseline)) {
      this.setStatus(this.statusBeforeTimer);
      return;
    }
    void this.enqueue(() => this.persist("autosave", next));
  }

  /** After an explicit save that took over a pending autosave: saved when nothing is left to send. */
  private settleFoldedStatus(): void {
    const next = this.deps.current();
    if (!next) this.setStatus(this.statusBeforeTimer);
    else if (!markupsDifferFromBaseline(next.own, this.baseline)) this.setStatus("saved");
  }

  private async persist(kind: SaveKind, { target, own }: PendingSave): Promise<void> {
    if (kind !== "flush") this.setStatus("saving");
    this.deps.onStart?.(kind, own);
    try {
      await this.persistOwn(target, own);
      if (kind !== "flush") this.setStatus("saved");
      this.deps.onSaved(kind, own);
    } catch (error) {
      if (kind !== "flush") this.setStatus("error");
      this.deps.onFailed(kind, error);
    }
  }

  private enqueue<T>(job: () => Promise<T>): Promise<T> {
    this.queued += 1;
    const run = this.queue.then(job);
    this.queue = run.then(
      () => this.settle(),
      () => this.settle(),
    );
    return run;
  }

  private settle(): void {
    this.queued -= 1;
    if (this.queued > 0 || !this.changedWhileBusy) return;
    this.changedWhileBusy = false;
    this.changed();
  }

  private cancelTimer(): void {
    if (this.timer === undefined) return;
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private setStatus(status: AutosaveStatus): void {
    if (status === this.status) return;
    this.status = status;
    if (!this.disposed) this.deps.setStatus(status);
  }
}
