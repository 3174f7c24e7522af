// Realtime channels through the official client against the real server, in both protocol
// versions: private-channel access, broadcast, presence, table changes under row-level
// security, token expiry, dropped sockets and oversized frames. Fixture topic rule: members
// listed in rt_members may use "room:" + name.
import type { RealtimeChannel, SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { ROOM_MEMBERS_SQL, accessToken, eventually, person, sleep, sql, type Person } from "./realtime-storage-fixtures";

let server: TestServer;
const opened: SupabaseClient[] = [];
// Sockets are dropped after 5 s without a message; every client but the one testing that
// sends heartbeats each second.
const steady = { heartbeatIntervalMs: 1000 };

async function member(realtime: Record<string, unknown> = steady, rooms = ["r1", "r2"]): Promise<Person> {
  const someone = await person(server, realtime);
  opened.push(someone.client);
  for (const room of rooms) await sql(server, `insert into public.rt_members values ('room:${room}', '${someone.id}')`);
  await someone.client.realtime.setAuth(someone.accessToken);
  return someone;
}

type Status = { status: string; error?: Error };
function subscribe(channel: RealtimeChannel): { first: Promise<Status>; all: Status[] } {
  const all: Status[] = [];
  const first = new Promise<Status>((done) =>
    channel.subscribe((status, error) => {
      all.push({ status, error });
      done({ status, error });
    }),
  );
  return { first, all };
}

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_REALTIME_IDLE_TIMEOUT: "5" } });
  await sql(
    server,
    `${ROOM_MEMBERS_SQL}
     create table public.rt_notes (id uuid primary key default gen_random_uuid(), room text not null,
                                   owner uuid not null, body text);
     alter table public.rt_notes enable row level security;
     create policy rt_notes_read on public.rt_notes for select using (owner = auth.uid());
     grant select on public.rt_notes to authenticated;
     select realtime.enable_capture('public.rt_notes');`,
  );
});
afterAll(async () => {
  await Promise.all(opened.map((client) => client.removeAllChannels()));
  await server?.stop();
});

describe.each(["1.0.0", "2.0.0"])("protocol %s", (vsn) => {
  it("lets members into a private channel and refuses strangers", async () => {
    const inside = await member({ ...steady, vsn });
    const stranger = await member({ ...steady, vsn }, []);
    expect((await subscribe(inside.client.channel("room:r1", { config: { private: true } })).first).status).toBe("SUBSCRIBED");
    const refused = await subscribe(stranger.client.channel("room:r1", { config: { private: true } })).first;
    expect(refused.status).toBe("CHANNEL_ERROR");
    expect(refused.error?.message).toContain("Unauthorized");
  });

  it("broadcasts to the others but not back to the sender, and drops forged senders", async () => {
    const [a, b] = await Promise.all([member({ ...steady, vsn }), member({ ...steady, vsn })]);
    const seenByA: unknown[] = [];
    const seenByB: Array<{ userId: string; n: number }> = [];
    const channelA = a.client.channel("room:r1", { config: { private: true, broadcast: { ack: true } } });
    channelA.on("broadcast", { event: "cursor" }, ({ payload }) => seenByA.push(payload));
    const channelB = b.client.channel("room:r1", { config: { private: true } });
    channelB.on("broadcast", { event: "cursor" }, ({ payload }) => seenByB.push(payload));
    expect((await subscribe(channelA).first).status).toBe("SUBSCRIBED");
    expect((await subscribe(channelB).first).status).toBe("SUBSCRIBED");

    expect(await channelA.send({ type: "broadcast", event: "cursor", payload: { userId: b.id, n: 1 } })).toBe("error");
    expect(await channelA.send({ type: "broadcast", event: "cursor", payload: { userId: a.id, n: 2 } })).toBe("ok");
    await eventually(() => seenByB.length > 0, 5000, "the broadcast at B");
    await sleep(200);
    expect(seenByB).toEqual([{ userId: a.id, n: 2 }]);
    expect(seenByA).toEqual([]);
  });

  it("tells members who joins and who leaves", async () => {
    const [a, b] = await Promise.all([member({ ...steady, vsn }), member({ ...steady, vsn })]);
    const channelB = b.client.channel("room:r2", { config: { private: true, presence: { key: b.id } } });
    const joins: string[] = [];
    const leaves: string[] = [];
    channelB.on("presence", { event: "join" }, ({ key }) => joins.push(key));
    channelB.on("presence", { event: "leave" }, ({ key }) => leaves.push(key));
    expect((await subscribe(channelB).first).status).toBe("SUBSCRIBED");
    expect(await channelB.track({ userId: b.id, name: "B" })).toBe("ok");

    const channelA = a.client.channel("room:r2", { config: { private: true, presence: { key: a.id } } });
    expect((await subscribe(channelA).first).status).toBe("SUBSCRIBED");
    expect(await channelA.track({ userId: a.id, name: "A" })).toBe("ok");
    await eventually(() => joins.includes(a.id), 5000, "A's join");
    await eventually(() => [a.id, b.id].every((key) => key in channelA.presenceState()), 5000, "both in A's state");
    expect(channelB.presenceState()[a.id]?.[0]).toMatchObject({ name: "A" });

    expect(await channelA.track({ userId: b.id, name: "forged" })).toBe("error");
    await a.client.removeChannel(channelA);
    await eventually(() => leaves.includes(a.id), 5000, "A's leave");
    expect(Object.keys(channelB.presenceState())).toContain(b.id);
    expect(Object.keys(channelB.presenceState())).not.toContain(a.id);
  });
});

describe("table changes", () => {
  it("reach the subscribers of a matching filter who may read the row, and no one else", async () => {
    const [alice, bob] = await Promise.all([member(), member()]);
    const changes = { alice: [] as Array<Record<string, unknown>>, bob: [] as Array<Record<string, unknown>> };
    const watch = (who: Person, list: Array<Record<string, unknown>>) => {
      const channel = who.client
        .channel(`notes:${who.id}`)
        .on("postgres_changes", { event: "*", schema: "public", table: "rt_notes", filter: "room=eq.r1" }, (payload) =>
          list.push(payload as never),
        );
      return subscribe(channel).first;
    };
    expect((await watch(alice, changes.alice)).status).toBe("SUBSCRIBED");
    expect((await watch(bob, changes.bob)).status).toBe("SUBSCRIBED");

    await sql(server, `insert into public.rt_notes (room, owner, body) values ('r2', '${alice.id}', 'other room')`);
    const id = await sql(server, `insert into public.rt_notes (room, owner, body) values ('r1', '${alice.id}', '도면 확인') returning id`);
    await eventually(() => changes.alice.length > 0, 5000, "alice's insert");
    expect(changes.alice[0]).toMatchObject({ eventType: "INSERT", schema: "public", table: "rt_notes", new: { id, room: "r1", body: "도면 확인" } });

    await sql(server, `update public.rt_notes set body = 'changed' where id = '${id}'`);
    await eventually(() => changes.alice.length > 1, 5000, "alice's update");
    expect(changes.alice[1]).toMatchObject({ eventType: "UPDATE", new: { body: "changed" }, old: { id } });
    expect(changes.alice[1]!.old).toEqual({ id });
    await sleep(300);
    expect(changes.alice).toHaveLength(2);
    expect(changes.bob).toEqual([]);
  });

  it("refuses a filter it cannot apply", async () => {
    const alice = await member();
    const channel = alice.client
      .channel("notes:bad")
      .on("postgres_changes", { event: "*", schema: "public", table: "rt_notes", filter: "room=like.r%" }, () => {});
    expect((await subscribe(channel).first).status).toBe("CHANNEL_ERROR");
  });
});

describe("connection life", () => {
  it("drops the presence of a silent socket, which then rejoins", async () => {
    const [quiet, observer] = await Promise.all([member({ heartbeatIntervalMs: 30_000 }), member()]);
    const seen = observer.client.channel("room:r1", { config: { private: true, presence: { key: observer.id } } });
    const leaves: string[] = [];
    seen.on("presence", { event: "leave" }, ({ key }) => leaves.push(key));
    expect((await subscribe(seen).first).status).toBe("SUBSCRIBED");

    const channel = quiet.client.channel("room:r1", { config: { private: true, presence: { key: quiet.id } } });
    const watched = subscribe(channel);
    expect((await watched.first).status).toBe("SUBSCRIBED");
    expect(await channel.track({ userId: quiet.id })).toBe("ok");
    await eventually(() => quiet.id in seen.presenceState(), 5000, "the quiet member's presence");
    await eventually(() => leaves.includes(quiet.id), 25_000, "the leave after the drop");
    await eventually(() => watched.all.filter((s) => s.status === "SUBSCRIBED").length >= 2, 25_000, "the rejoin");
    expect(watched.all.some((s) => s.status !== "SUBSCRIBED")).toBe(true);
  });

  it("closes a channel when its token expires and refuses expired tokens", async () => {
    const someone = await member();
    const shortLived = await accessToken(server, someone.id, 4);
    const client = server.client({ accessToken: async () => shortLived, realtime: steady } as never);
    opened.push(client);
    await client.realtime.setAuth(shortLived);
    const notices: string[] = [];
    const channel = client.channel("room:r1", { config: { private: true } });
    channel.on("system", {}, (payload: { message: string }) => notices.push(payload.message));
    const watched = subscribe(channel);
    expect((await watched.first).status).toBe("SUBSCRIBED");
    await eventually(() => watched.all.some((s) => s.status === "CLOSED"), 15_000, "the close");
    expect(notices.some((message) => message.startsWith("Token has expired"))).toBe(true);

    const expired = await accessToken(server, someone.id, -10);
    const late = server.client({ accessToken: async () => expired, realtime: steady } as never);
    opened.push(late);
    await late.realtime.setAuth(expired);
    const refused = await subscribe(late.channel("room:r1", { config: { private: true } })).first;
    expect(refused.status).toBe("CHANNEL_ERROR");
    expect(refused.error?.message).toContain("Token has expired");
  });

  it("refuses an oversized frame and keeps the socket", async () => {
    const [a, b] = await Promise.all([member(), member()]);
    const seen: unknown[] = [];
    const channelB = b.client.channel("room:r1", { config: { private: true } });
    channelB.on("broadcast", { event: "big" }, ({ payload }) => seen.push(payload));
    expect((await subscribe(channelB).first).status).toBe("SUBSCRIBED");
    const channelA = a.client.channel("room:r1", { config: { private: true, broadcast: { ack: true } } });
    expect((await subscribe(channelA).first).status).toBe("SUBSCRIBED");
    expect(await channelA.send({ type: "broadcast", event: "big", payload: { blob: "x".repeat(1_500_000) } })).toBe("error");
    expect(await channelA.send({ type: "broadcast", event: "big", payload: { small: true } })).toBe("ok");
    await eventually(() => seen.length > 0, 5000, "the small broadcast");
    expect(seen).toEqual([{ small: true }]);
  });

  it("delivers a broadcast sent over HTTP before joining", async () => {
    const [a, b] = await Promise.all([member(), member()]);
    const seen: unknown[] = [];
    const channelB = b.client.channel("room:r2", { config: { private: true } });
    channelB.on("broadcast", { event: "dirty" }, ({ payload }) => seen.push(payload));
    expect((await subscribe(channelB).first).status).toBe("SUBSCRIBED");
    const result = await a.client.channel("room:r2", { config: { private: true } }).httpSend("dirty", { userId: a.id });
    expect(result).toEqual({ success: true });
    await eventually(() => seen.length > 0, 5000, "the HTTP broadcast");
    expect(seen).toEqual([{ userId: a.id }]);
    const stranger = await member(steady, []);
    await expect(stranger.client.channel("room:r2", { config: { private: true } }).httpSend("dirty", {})).rejects.toThrow(/Unauthorized/);
  });
});

describe("raw-byte broadcasts", () => {
  it("reach 2.0.0 members byte for byte, skip 1.0.0 members and respect the size limit", async () => {
    const [a, b, old] = await Promise.all([member(), member(), member({ ...steady, vsn: "1.0.0" })]);
    const bytesAtB: Uint8Array[] = [];
    const jsonAtB: unknown[] = [];
    const seenByOld: unknown[] = [];
    const channelB = b.client.channel("room:r1", { config: { private: true } });
    channelB.on("broadcast", { event: "blob" }, ({ payload }) => bytesAtB.push(new Uint8Array(payload as ArrayBuffer)));
    channelB.on("broadcast", { event: "note" }, ({ payload }) => jsonAtB.push(payload));
    const channelOld = old.client.channel("room:r1", { config: { private: true, broadcast: { ack: true } } });
    channelOld.on("broadcast", { event: "*" }, (message) => seenByOld.push(message.payload));
    const channelA = a.client.channel("room:r1", { config: { private: true, broadcast: { ack: true } } });
    for (const channel of [channelB, channelOld, channelA]) {
      expect((await subscribe(channel).first).status).toBe("SUBSCRIBED");
    }

    const sent = new Uint8Array([0, 1, 2, 0x7f, 0x80, 0xfe, 0xff, 0x7b, 0x22]);
    expect(await channelA.send({ type: "broadcast", event: "blob", payload: sent.slice().buffer })).toBe("ok");
    await eventually(() => bytesAtB.length > 0, 5000, "the bytes at B");
    expect(Array.from(bytesAtB[0]!)).toEqual(Array.from(sent));

    const oversized = new Uint8Array(1_200_000).buffer;
    expect(await channelA.send({ type: "broadcast", event: "blob", payload: oversized })).toBe("error");

    // The 1.0.0 member still hears JSON, from either version, and so does the 2.0.0 one.
    expect(await channelA.send({ type: "broadcast", event: "note", payload: { userId: a.id, n: 1 } })).toBe("ok");
    expect(await channelOld.send({ type: "broadcast", event: "note", payload: { userId: old.id, n: 2 } })).toBe("ok");
    await eventually(() => seenByOld.length > 0 && jsonAtB.length > 1, 5000, "the JSON broadcasts");
    await sleep(200);
    expect(seenByOld).toEqual([{ userId: a.id, n: 1 }]);
    expect(jsonAtB).toEqual([
      { userId: a.id, n: 1 },
      { userId: old.id, n: 2 },
    ]);
    expect(bytesAtB).toHaveLength(1);
  });
});
