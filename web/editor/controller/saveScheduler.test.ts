import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Markup } from "../../markups/markup";
import { testMarkup } from "../../markups/testMarkup";
import { autosaveTarget, explicitSaveRoute, SaveScheduler, type AutosaveStatus, type PendingSave } from "./saveScheduler";

const fn = () => vi.fn(async () => undefined);

describe("save targets", () => {
  const [persist, offline, share, sheet] = [fn(), fn(), fn(), fn()];
  it.each([
    ["offline picks the offline cache", { online: false, onPersistMarkups: persist, onPersistOfflineMarkups: offline }, true, offline],
    ["offline without a cache saves nothing", { online: false, onPersistMarkups: persist }, false, undefined],
    ["a live session auto-shares", { online: true, onPersistMarkups: persist, onAutoShareMarkups: share }, true, share],
    ["without a session the difference save", { onPersistMarkups: persist, onAutoShareMarkups: share }, false, persist],
  ])("%s", (_name, props, session, expected) => {
    expect(autosaveTarget(props, session)).toBe(expected);
  });

  it.each([
    [{ online: false, onPersistOfflineMarkups: offline, onPersistMarkups: persist }, "offline"],
    [{ onPersistMarkups: persist, onSaveToSheet: sheet }, "persist"],
    [{ onSaveToSheet: sheet }, "sheet"],
    [{}, "file"],
  ] as const)("explicit save route %#", (props, route) => {
    expect(explicitSaveRoute(props)).toBe(route);
  });
});

/** A scheduler over a mutable list of own markups and a target the test settles by hand. */
function harness() {
  let own: Markup[] = [];
  const calls: { ids: string[]; lastSaved: string[]; settle: (error?: Error) => void }[] = [];
  const target = vi.fn(
    (markups: Markup[], lastSaved: string[]) =>
      new Promise<void>((resolve, reject) => calls.push({ ids: markups.map((m) => m.id), lastSaved, settle: (e) => (e ? reject(e) : resolve()) })),
  );
  let guard: PendingSave | null | "open" = "open";
  const statuses: AutosaveStatus[] = [];
  const failures: string[] = [];
  const journaled: { ids: string[]; lastSaved: string[] }[] = [];
  const scheduler = new SaveScheduler({
    current: () => (guard === "open" ? { target, own } : guard),
    setStatus: (s) => statuses.push(s),
    onSaved: vi.fn(),
    onFailed: (kind) => failures.push(kind),
    journal: (pending, lastSaved) => journaled.push({ ids: pending.own.map((x) => x.id), lastSaved }),
  });
  const edit = (next: Markup[]) => {
    own = next;
    scheduler.changed();
  };
  return { scheduler, calls, target, statuses, failures, journaled, edit, close: () => (guard = null) };
}

const m = (id: string, ms = 1) => testMarkup({ id, updatedAt: new Date(ms) });

describe("SaveScheduler", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves once 700 ms after the last change, with the last saved ids", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(500);
    h.edit([m("a"), m("b")]);
    await vi.advanceTimersByTimeAsync(699);
    expect(h.target).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(h.calls.map((c) => c.ids)).toEqual([["a", "b"]]);
    h.calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(700);
    expect(h.calls[1]).toMatchObject({ ids: ["a"], lastSaved: ["a", "b"] });
    expect(h.statuses).toEqual(["saving", "saved", "saving"]);
  });

  it("an add then a delete during a slow save leaves nothing to send", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(700);
    h.edit([m("a"), m("b")]);
    await vi.advanceTimersByTimeAsync(800);
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.calls).toHaveLength(1);
    h.calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.calls).toHaveLength(1);
  });

  it("a change during a save is saved after it, from the baseline it left", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(700);
    h.edit([m("a"), m("b")]);
    await vi.advanceTimersByTimeAsync(2000);
    h.calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(699);
    expect(h.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.calls[1]).toMatchObject({ ids: ["a", "b"], lastSaved: ["a"] });
  });

  it("a failure keeps the edits and retries only on the next change or on retry", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(700);
    h.calls[0]!.settle(new Error("down"));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.calls).toHaveLength(1);
    expect(h.statuses.at(-1)).toBe("error");
    expect(h.failures).toEqual(["autosave"]);
    const retry = h.scheduler.retry();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.calls[1]).toMatchObject({ ids: ["a"], lastSaved: [] });
    h.calls[1]!.settle();
    await retry;
    expect(h.statuses.at(-1)).toBe("saved");
  });

  it("the explicit save waits for a running save and folds in the pending one", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(700);
    h.edit([m("a"), m("b")]);
    const order: string[] = [];
    const explicit = h.scheduler.explicit(async (s) => {
      order.push("explicit starts");
      await s.persistOwn(h.target, [m("a"), m("b")]);
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual([]);
    h.calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(["explicit starts"]);
    expect(h.calls[1]).toMatchObject({ ids: ["a", "b"], lastSaved: ["a"] });
    h.calls[1]!.settle();
    await explicit;
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.calls).toHaveLength(2);
  });

  it.each([
    ["sends the edit", true, "saved"],
    ["leaves the edit to the next autosave", false, "saving"],
  ] as const)("an explicit save within the autosave delay settles the chip when it %s", async (_name, sendsOwn, status) => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(300);
    const explicit = h.scheduler.explicit(async (s) => {
      if (sendsOwn) await s.persistOwn(async () => undefined, [m("a")]);
    });
    await explicit;
    await vi.advanceTimersByTimeAsync(0);
    expect(h.statuses.at(-1)).toBe(status);
    // What the explicit save left unsent goes with the next autosave.
    await vi.advanceTimersByTimeAsync(700);
    expect(h.calls).toHaveLength(sendsOwn ? 0 : 1);
  });

  it("the leave flush starts at once and finishes after dispose", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(200);
    h.scheduler.flush();
    h.scheduler.dispose();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.calls.map((c) => c.ids)).toEqual([["a"]]);
    h.calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.calls).toHaveLength(1);
  });

  it("journals what is unsaved as it flushes, also while a save is still running, and nothing once saved", async () => {
    const h = harness();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(700);
    expect(h.calls).toHaveLength(1);
    // The save of "a" is in flight: leaving now must keep it too.
    h.scheduler.flush();
    expect(h.journaled).toEqual([{ ids: ["a"], lastSaved: [] }]);
    h.calls[0]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    h.edit([m("a"), m("b")]);
    h.scheduler.flush();
    expect(h.journaled[1]).toEqual({ ids: ["a", "b"], lastSaved: ["a"] });
    await vi.advanceTimersByTimeAsync(0);
    h.calls[1]!.settle();
    await vi.advanceTimersByTimeAsync(0);
    h.scheduler.flush();
    expect(h.journaled).toHaveLength(2);
  });

  it("does nothing while a guard holds and nothing without a pending change", async () => {
    const h = harness();
    h.scheduler.flush();
    h.close();
    h.edit([m("a")]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.target).not.toHaveBeenCalled();
    expect(h.statuses).toEqual([]);
    expect(h.journaled).toEqual([]);
  });
});
