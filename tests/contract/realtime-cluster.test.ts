// Two server processes on one database: broadcasts and presence cross between them through
// PostgreSQL notifications, and a restarted process learns the presence it missed.
import type { RealtimeChannel, SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { ROOM_MEMBERS_SQL, clusterUrl, eventually, person, sql, type Person } from "./realtime-storage-fixtures";

let first: TestServer;
let second: TestServer | undefined;
const opened: SupabaseClient[] = [];

async function member(server: TestServer): Promise<Person> {
  const someone = await person(server, { heartbeatIntervalMs: 1000 });
  opened.push(someone.client);
  await sql(first, `insert into public.rt_members values ('room:shared', '${someone.id}')`);
  await someone.client.realtime.setAuth(someone.accessToken);
  return someone;
}

function joined(who: Person, seen: unknown[]): Promise<RealtimeChannel> {
  const channel = who.client.channel("room:shared", { config: { private: true, presence: { key: who.id } } });
  channel.on("broadcast", { event: "note" }, ({ payload }) => seen.push(payload));
  return new Promise((done, fail) =>
    channel.subscribe((status, error) => (status === "SUBSCRIBED" ? done(channel) : fail(error ?? new Error(status)))),
  );
}

beforeAll(async () => {
  first = await startServer();
  await sql(first, ROOM_MEMBERS_SQL);
  second = await startServer({ env: { NORVANE_DATABASE_URL: clusterUrl(first) } });
});
afterAll(async () => {
  await Promise.all(opened.map((client) => client.removeAllChannels()));
  await second?.stop();
  await first?.stop();
});

it("carries broadcasts and presence between processes, also after one restarts", async () => {
  const [a, b] = await Promise.all([member(first), member(second!)]);
  const seenByA: unknown[] = [];
  const seenByB: unknown[] = [];
  const channelA = await joined(a, seenByA);
  const channelB = await joined(b, seenByB);

  await channelA.send({ type: "broadcast", event: "note", payload: { userId: a.id, text: "from the first" } });
  await channelB.send({ type: "broadcast", event: "note", payload: { userId: b.id, text: "from the second" } });
  await eventually(() => seenByB.length > 0 && seenByA.length > 0, 5000, "both broadcasts");
  expect(seenByB).toEqual([{ userId: a.id, text: "from the first" }]);
  expect(seenByA).toEqual([{ userId: b.id, text: "from the second" }]);

  // Larger than a notification can carry: it travels through the database's message table.
  const long = "긴 메모 ".repeat(4000);
  await channelA.send({ type: "broadcast", event: "note", payload: { userId: a.id, text: long } });
  await eventually(() => seenByB.length > 1, 5000, "the long broadcast");
  expect(seenByB[1]).toEqual({ userId: a.id, text: long });

  // Raw bytes are not JSON, yet they cross as sent, small or parked in the message table.
  const bytesAtB: number[][] = [];
  channelB.on("broadcast", { event: "blob" }, ({ payload }) => bytesAtB.push(Array.from(new Uint8Array(payload as ArrayBuffer))));
  const small = Uint8Array.from([0, 255, 34, 92, 1]);
  const large = Uint8Array.from({ length: 20_000 }, (_, i) => (i * 7) % 256);
  await channelA.send({ type: "broadcast", event: "blob", payload: small.buffer });
  await channelA.send({ type: "broadcast", event: "blob", payload: large.buffer });
  await eventually(() => bytesAtB.length > 1, 5000, "the bytes on the second server");
  expect(bytesAtB).toEqual([Array.from(small), Array.from(large)]);

  expect(await channelA.track({ userId: a.id })).toBe("ok");
  await eventually(() => a.id in channelB.presenceState(), 5000, "A's presence on the second server");

  // The second process goes away and comes back; its new clients still see A.
  await second!.stop();
  second = await startServer({ env: { NORVANE_DATABASE_URL: clusterUrl(first) } });
  const c = await member(second);
  const seenByC: unknown[] = [];
  const channelC = await joined(c, seenByC);
  await eventually(() => a.id in channelC.presenceState(), 5000, "A's presence after the restart");
  await channelA.send({ type: "broadcast", event: "note", payload: { userId: a.id, text: "again" } });
  await eventually(() => seenByC.length > 0, 5000, "the broadcast after the restart");
  expect(seenByC).toEqual([{ userId: a.id, text: "again" }]);
});
