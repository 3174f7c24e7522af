import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Markup } from "../markup";
import { testMarkup } from "../testMarkup";
import { AUDIT_LOG_CAP } from "./audit";
import { createCollabSession, POLL_MS, type CollabContext } from "./session";
import type { PresenceEntry, SheetChannelHandlers } from "./sheetChannel";

const ME = "user-me";
const PEER = "user-peer";

function harness(initial: Markup[] = []) {
  let markups = initial;
  let count: number | null = initial.length;
  const sent = { cursors: [] as number[], dirty: 0, ops: [] as [Markup[], string[]][] };
  const channels: { sheetId: string; handlers: SheetChannelHandlers; left: boolean }[] = [];
  const rows: { refetch: () => void; closed: boolean }[] = [];
  const loadMarkups = vi.fn(async () => markups);
  const deps = {
    openSheetChannel: (sheetId: string, _me: PresenceEntry, handlers: SheetChannelHandlers) => {
      const channel = { sheetId, handlers, left: false };
      channels.push(channel);
      return {
        sendCursor: () => sent.cursors.push(Date.now()),
        sendMarkupsDirty: () => (sent.dirty += 1),
        sendMarkupOps: (upserts: readonly Markup[], deletes: readonly string[]) => sent.ops.push([[...upserts], [...deletes]]),
        leave: () => (channel.left = true),
      };
    },
    subscribeRows: (_sheetId: string, refetch: () => void) => {
      const entry = { refetch, closed: false };
      rows.push(entry);
      return () => (entry.closed = true);
    },
    countMarkups: vi.fn(async () => count),
    setAuth: vi.fn(async (): Promise<void> => undefined),
    followAuth: vi.fn(() => vi.fn()),
  };
  const session = createCollabSession(deps);
  const context = (sheetId = "sheet-1", members: CollabContext["members"] = []): CollabContext => ({
    projectId: "p",
    sheetId,
    currentUserId: ME,
    name: "Me",
    role: "editor",
    color: "#111",
    members,
    loadMarkups,
  });
  return {
    session,
    deps,
    sent,
    channels,
    rows,
    loadMarkups,
    context,
    setMarkups: (next: Markup[]) => (markups = next),
    setCount: (next: number | null) => (count = next),
    handlers: () => channels.at(-1)!.handlers,
    state: () => session.getState(),
  };
}

const peerMarkup = (id: string, ms = 1000) => testMarkup({ id, author: PEER, updatedAt: new Date(ms) });
const presence = (userId: string, name = userId): PresenceEntry => ({ userId, name, role: "editor", color: "#222" });
const actions = (h: ReturnType<typeof harness>) => h.state().auditLog.map((e) => e.action);

async function joined(h: ReturnType<typeof harness>, sheetId = "sheet-1") {
  h.session.update(h.context(sheetId), true);
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100_000);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("collaboration session", () => {
  it("joins, seeds the overlay without audit entries, then opens its channels", async () => {
    const h = harness([peerMarkup("ann_a"), testMarkup({ id: "ann_mine", author: ME })]);
    await joined(h);
    expect(h.state()).toMatchObject({ active: true, overlayReady: true, available: true, myRole: "editor" });
    expect(h.state().permission.canEdit).toBe(true);
    expect(h.state().collabAnnotations.map((m) => m.id)).toEqual(["ann_a"]);
    expect(actions(h)).toEqual(["session.join"]);
    expect(h.deps.setAuth).toHaveBeenCalledBefore(h.loadMarkups);
    expect(h.channels).toHaveLength(1);
    expect(h.rows).toHaveLength(1);
  });

  it.each([
    {
      what: "three dirty messages within 250 ms cause one refetch",
      act: (h: ReturnType<typeof harness>) => {
        for (let i = 0; i < 3; i++) h.handlers().onMarkupsDirty(PEER);
      },
      wait: 249,
      loads: 1,
      thenWait: 1,
      thenLoads: 2,
    },
    {
      what: "table changes share the debounce",
      act: (h: ReturnType<typeof harness>) => {
        h.rows[0]!.refetch();
        h.handlers().onMarkupsDirty(PEER);
      },
      wait: 250,
      loads: 2,
      thenWait: 1000,
      thenLoads: 2,
    },
  ])("$what", async ({ act, wait, loads, thenWait, thenLoads }) => {
    const h = harness();
    await joined(h);
    act(h);
    await vi.advanceTimersByTimeAsync(wait);
    expect(h.loadMarkups).toHaveBeenCalledTimes(loads);
    await vi.advanceTimersByTimeAsync(thenWait);
    expect(h.loadMarkups).toHaveBeenCalledTimes(thenLoads);
  });

  it("replaces the overlay only when an id or an update time differs, and audits the differences", async () => {
    const h = harness([peerMarkup("ann_a"), peerMarkup("ann_b")]);
    await joined(h);
    const first = h.state().collabAnnotations;
    h.setMarkups([peerMarkup("ann_a"), peerMarkup("ann_b")]);
    h.handlers().onMarkupsDirty(PEER);
    await vi.advanceTimersByTimeAsync(250);
    expect(h.state().collabAnnotations).toBe(first);
    h.setMarkups([peerMarkup("ann_a", 2000), peerMarkup("ann_c")]);
    h.handlers().onMarkupsDirty(PEER);
    await vi.advanceTimersByTimeAsync(250);
    expect(h.state().collabAnnotations).not.toBe(first);
    expect(actions(h).slice(1).sort()).toEqual(["annotation.add", "annotation.delete", "annotation.update"]);
  });

  it("keeps the overlays when a refetch fails", async () => {
    const h = harness([peerMarkup("ann_a")]);
    await joined(h);
    h.loadMarkups.mockRejectedValueOnce(new Error("down"));
    h.handlers().onMarkupsDirty(PEER);
    await vi.advanceTimersByTimeAsync(250);
    expect(h.state().collabAnnotations.map((m) => m.id)).toEqual(["ann_a"]);
  });

  it("replaces the agent overlay only when its signature changes", async () => {
    const agent = testMarkup({ id: "ann_ai", author: ME, createdByAgentId: "bot" });
    const h = harness([agent]);
    await joined(h);
    const first = h.state().agentAnnotations;
    expect(first.map((m) => m.id)).toEqual(["ann_ai"]);
    h.handlers().onMarkupsDirty(PEER);
    await vi.advanceTimersByTimeAsync(250);
    expect(h.state().agentAnnotations).toBe(first);
    h.setMarkups([{ ...agent, updatedAt: new Date(5) }]);
    h.handlers().onMarkupsDirty(PEER);
    await vi.advanceTimersByTimeAsync(250);
    expect(h.state().agentAnnotations).not.toBe(first);
  });

  it.each([
    { what: "a peer's delta applies at once, marked published and by the sender", from: PEER, applied: true },
    { what: "an echo of the local user's delta is ignored", from: ME, applied: false },
  ])("$what", async ({ from, applied }) => {
    const h = harness([peerMarkup("ann_old")]);
    await joined(h);
    h.handlers().onMarkupOps(from, [testMarkup({ id: "ann_new", visibility: "private" })], ["ann_old"]);
    const overlay = h.state().collabAnnotations;
    if (applied) {
      expect(overlay).toEqual([expect.objectContaining({ id: "ann_new", author: PEER, visibility: "published" })]);
      expect(actions(h).slice(1)).toEqual(["annotation.add", "annotation.delete"]);
    } else {
      expect(overlay.map((m) => m.id)).toEqual(["ann_old"]);
      expect(actions(h)).toEqual(["session.join"]);
    }
  });

  it.each([
    { what: "an owner's edit and delete of my markups reach the store listener", from: "user-owner", mine: [["ann_m1"], ["ann_m2"]], third: "user-third", gone: true },
    { what: "a non-owner's forged edit of my markup and delete of a third author's are ignored", from: PEER, mine: null, third: undefined, gone: false },
  ])("$what", async ({ from, mine, third, gone }) => {
    const h = harness([testMarkup({ id: "ann_t", author: "user-third" })]);
    h.session.update(h.context("sheet-1", [{ userId: "user-owner", name: "O", role: "owner", color: "#000" }, { userId: PEER, name: "P", role: "editor", color: "#111" }]), true);
    await vi.advanceTimersByTimeAsync(0);
    const received = vi.fn();
    h.session.onOwnerDelta(received);
    h.handlers().onMarkupOps(
      from,
      [testMarkup({ id: "ann_m1", author: ME, label: "edited" }), testMarkup({ id: "ann_t2", author: "user-third" })],
      ["ann_m2", "ann_t"],
    );
    if (mine) expect(received).toHaveBeenCalledWith([expect.objectContaining({ id: mine[0]![0], author: ME, label: "edited" })], mine[1]);
    else expect(received).not.toHaveBeenCalled();
    const overlay = h.state().collabAnnotations;
    expect(overlay.find((m) => m.id === "ann_t2")?.author).toBe(third);
    expect(overlay.some((m) => m.id === "ann_t")).toBe(!gone);
  });

  it("polls every 15 s: a count equal to the last load costs nothing, a lower one refetches", async () => {
    const h = harness([peerMarkup("ann_a"), peerMarkup("ann_b")]);
    await joined(h);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(h.deps.countMarkups).toHaveBeenCalledTimes(1);
    expect(h.loadMarkups).toHaveBeenCalledTimes(1);
    // A peer soft-deleted one: no message came, but the live count dropped.
    h.setMarkups([peerMarkup("ann_a")]);
    h.setCount(1);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(h.loadMarkups).toHaveBeenCalledTimes(2);
    expect(h.state().collabAnnotations.map((m) => m.id)).toEqual(["ann_a"]);
    // After a peer delta the poll refetches without counting; a failed count refetches too.
    h.handlers().onMarkupOps(PEER, [peerMarkup("ann_z")], []);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(h.deps.countMarkups).toHaveBeenCalledTimes(2);
    expect(h.loadMarkups).toHaveBeenCalledTimes(3);
    h.setCount(null);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(h.loadMarkups).toHaveBeenCalledTimes(4);
  });

  it.each([
    [1, 33],
    [7, 80],
    [13, 150],
  ])("with %i online, cursor sends are %i ms apart and drop what comes between", async (online, interval) => {
    const h = harness();
    await joined(h);
    h.handlers().onPresence(Array.from({ length: online - 1 }, (_, i) => presence(`peer-${i}`)));
    for (let t = 0; t < 600; t += 5) {
      h.session.broadcastCursor(t, t, 0);
      await vi.advanceTimersByTimeAsync(5);
    }
    const gaps = h.sent.cursors.slice(1).map((t, i) => t - h.sent.cursors[i]!);
    expect(Math.min(...gaps)).toBeGreaterThanOrEqual(interval);
    expect(h.sent.cursors.length).toBe(Math.ceil(600 / (Math.ceil(interval / 5) * 5)));
  });

  it("repaints remote cursors at most every 50 ms, with one trailing repaint", async () => {
    const h = harness();
    await joined(h);
    h.handlers().onPresence([presence(PEER)]);
    const renders: number[] = [];
    h.session.subscribe(() => renders.push(Date.now()));
    for (let i = 0; i < 10; i++) {
      h.handlers().onCursor({ userId: PEER, x: i, y: i, pageIndex: 0 });
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(100);
    expect(renders.length).toBeLessThanOrEqual(3);
    expect(h.state().participants.find((p) => p.userId === PEER)!.cursor).toEqual({ x: 9, y: 9, pageIndex: 0 });
    h.handlers().onCursor({ userId: ME, x: 1, y: 1, pageIndex: 0 });
    expect(h.state().participants.find((p) => p.userId === ME)!.cursor).toBeUndefined();
  });

  it("keeps one participant per user and audits joins and leaves", async () => {
    const h = harness();
    h.session.update(h.context("sheet-1", [{ userId: "member-off", name: "Off", role: "viewer", color: "#333" }]), true);
    await vi.advanceTimersByTimeAsync(0);
    h.handlers().onPresence([presence(PEER, "first"), presence(PEER, "Peer"), presence(ME)]);
    const people = h.state().participants;
    expect(people.map((p) => [p.userId, p.online])).toEqual([
      ["member-off", false],
      [PEER, true],
      [ME, true],
    ]);
    h.handlers().onPresence([]);
    expect(h.state().auditLog.slice(1).map((e) => [e.action, e.userName])).toEqual([
      ["session.join", "Peer"],
      ["session.leave", "Peer"],
    ]);
  });

  it("keeps the newest 200 audit entries, each with its own id", async () => {
    const h = harness();
    await joined(h);
    for (let i = 0; i < 200; i++) h.handlers().onMarkupOps(PEER, [peerMarkup(`ann_${i}`)], []);
    const log = h.state().auditLog;
    expect(log).toHaveLength(AUDIT_LOG_CAP);
    expect(log[0]!.targetId).toBe("ann_0");
    expect(log.at(-1)!.targetId).toBe("ann_199");
    expect(new Set(log.map((e) => e.id)).size).toBe(AUDIT_LOG_CAP);
    expect(log[0]!.id).toMatch(/^aud_\d+_\d+_[0-9a-z]{6}$/);
  });

  it("tears down fully on a sheet change, and a late answer of the old session does nothing", async () => {
    const h = harness([peerMarkup("ann_a")]);
    let release!: () => void;
    h.deps.setAuth.mockImplementationOnce(() => new Promise<void>((done) => (release = done)));
    h.session.update(h.context("sheet-1"), true);
    h.session.update(h.context("sheet-2"), true);
    await vi.advanceTimersByTimeAsync(0);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.channels.map((c) => c.sheetId)).toEqual(["sheet-2"]);
    h.session.update(h.context("sheet-2"), false);
    expect(h.channels[0]!.left).toBe(true);
    expect(h.rows[0]!.closed).toBe(true);
    expect(h.state()).toMatchObject({ active: false, overlayReady: false, participants: [], auditLog: [], collabAnnotations: [] });
    await vi.advanceTimersByTimeAsync(POLL_MS * 2);
    expect(h.deps.countMarkups).not.toHaveBeenCalled();
  });

  it("drops markups from the overlay for an owner's delete", async () => {
    const h = harness([peerMarkup("ann_a"), peerMarkup("ann_b")]);
    await joined(h);
    h.session.dropFromOverlay(["ann_a"]);
    expect(h.state().collabAnnotations.map((m) => m.id)).toEqual(["ann_b"]);
    h.session.notifyLocalMarkupsChanged();
    h.session.broadcastMarkupDelta([testMarkup()], []);
    expect([h.sent.dirty, h.sent.ops.length]).toEqual([1, 1]);
  });
});
