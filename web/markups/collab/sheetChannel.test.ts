import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it, vi } from "vitest";
import { testMarkup } from "../testMarkup";
import { SheetCollabChannel, type SheetChannelHandlers } from "./sheetChannel";

// Just enough of a realtime channel to deliver events and record what is sent.
function fakeClient(presenceState: Record<string, unknown[]> = {}) {
  const listeners = new Map<string, (message: { payload?: unknown }) => void>();
  const sent: { event: string; payload: Record<string, unknown> }[] = [];
  const channel = {
    on(type: string, filter: { event: string }, run: (message: { payload?: unknown }) => void) {
      listeners.set(`${type}:${filter.event}`, run);
      return channel;
    },
    subscribe: vi.fn((_onStatus: (status: string) => void) => channel),
    presenceState: () => presenceState,
    track: vi.fn(async () => "ok"),
    untrack: vi.fn(async () => "ok"),
    send: vi.fn(async (message: { event: string; payload: Record<string, unknown> }) => {
      sent.push(message);
      return "ok";
    }),
  };
  const client = { channel: vi.fn(() => channel), removeChannel: vi.fn(async () => "ok") };
  const emit = (type: string, event: string, payload?: unknown) => listeners.get(`${type}:${event}`)!({ payload });
  return { client: client as unknown as SupabaseClient, channel, sent, emit };
}

function handlers() {
  return {
    onPresence: vi.fn<SheetChannelHandlers["onPresence"]>(),
    onCursor: vi.fn<SheetChannelHandlers["onCursor"]>(),
    onMarkupsDirty: vi.fn<SheetChannelHandlers["onMarkupsDirty"]>(),
    onMarkupOps: vi.fn<SheetChannelHandlers["onMarkupOps"]>(),
  };
}

const ME = { userId: "me", name: "Me", role: "editor", color: "#000" };

describe("sheet channel", () => {
  it("joins the private channel keyed by the user and publishes presence once subscribed", () => {
    const fake = fakeClient();
    SheetCollabChannel("s1", ME, handlers(), fake.client);
    expect(fake.client.channel).toHaveBeenCalledWith("collab:sheet:s1", {
      config: { private: true, presence: { key: expect.stringMatching(/^me:[0-9a-z]+$/) }, broadcast: { self: false } },
    });
    const onStatus = fake.channel.subscribe.mock.calls[0]![0];
    onStatus("SUBSCRIBED");
    expect(fake.channel.track).toHaveBeenCalledWith({ ...ME, online: true });
  });

  it.each([
    ["upserts that all fail validation and no deletes", { userId: "peer", upserts: [{ id: 1 }, { id: "x", type: "rect", pageIndex: 0, geometry: { points: [{ x: "1", y: 2 }] } }], deletes: [] }, null],
    ["a delta without a sender", { upserts: [testMarkup()], deletes: ["a"] }, null],
    ["a valid upsert among invalid ones, deletes kept only as text", { userId: "peer", upserts: [JSON.parse(JSON.stringify(testMarkup({ id: "ann_ok" }))), "junk"], deletes: ["ann_x", 5] }, [["ann_ok"], ["ann_x"]]],
  ])("reads %s", (_what, payload, expected) => {
    const fake = fakeClient();
    const h = handlers();
    SheetCollabChannel("s1", ME, h, fake.client);
    fake.emit("broadcast", "markup-ops", payload);
    if (expected === null) {
      expect(h.onMarkupOps).not.toHaveBeenCalled();
    } else {
      const [from, upserts, deletes] = h.onMarkupOps.mock.calls[0]!;
      expect([from, upserts.map((m) => m.id), deletes]).toEqual(["peer", ...expected]);
      expect(upserts[0]!.createdAt).toBeInstanceOf(Date);
    }
  });

  it("passes only well-formed cursors and presence entries that name a user", () => {
    const fake = fakeClient({ k1: [{ userId: "a", name: "A" }, { name: "keyless" }], "forged-key": [{ userId: "b", role: "owner", color: "#fff" }] });
    const h = handlers();
    SheetCollabChannel("s1", ME, h, fake.client);
    fake.emit("broadcast", "cursor", { userId: "a", x: 1, y: 2, pageIndex: 0 });
    fake.emit("broadcast", "cursor", { userId: "a", x: "1", y: 2, pageIndex: 0 });
    fake.emit("presence", "sync");
    expect(h.onCursor).toHaveBeenCalledTimes(1);
    expect(h.onPresence.mock.calls[0]![0].map((p) => p.userId)).toEqual(["a", "b"]);
  });

  it("never puts a private markup on the wire and sends nothing for an empty delta", () => {
    const fake = fakeClient();
    const handle = SheetCollabChannel("s1", ME, handlers(), fake.client);
    handle.sendMarkupOps([testMarkup({ id: "ann_private", visibility: "private" })], []);
    handle.sendMarkupOps([testMarkup({ id: "ann_shared", visibility: "published" }), testMarkup({ id: "ann_new" })], ["ann_gone"]);
    handle.sendCursor(1, 2, 3);
    expect(fake.sent.map((m) => [m.event, m.payload.userId])).toEqual([
      ["markup-ops", "me"],
      ["cursor", "me"],
    ]);
    const ops = fake.sent[0]!.payload as { upserts: { id: string; createdAt: unknown }[]; deletes: string[] };
    expect(ops.upserts.map((m) => m.id)).toEqual(["ann_shared", "ann_new"]);
    expect(typeof ops.upserts[0]!.createdAt).toBe("string");
    expect(ops.deletes).toEqual(["ann_gone"]);
  });
});
