// The table-change feed as the client sees it: who may see a change is decided for all of a
// change's subscribers at once, and a change the database cannot decide now (its read-back
// times out behind a lock) comes later instead of never. Fixture: rt_feed rows are readable by
// the members of their room (rt_members), through a policy that also reads rt_gate, so locking
// rt_gate holds up every read-back without holding up writes.
import { spawn } from "node:child_process";
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { ROOM_MEMBERS_SQL, clusterUrl, eventually, person, sleep, sql } from "./realtime-storage-fixtures";

let server: TestServer;
const opened: SupabaseClient[] = [];

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_STATEMENT_TIMEOUT_MS: "400" } });
  await sql(
    server,
    `${ROOM_MEMBERS_SQL}
     create table public.rt_gate (open boolean);
     insert into public.rt_gate values (true);
     grant select on public.rt_gate to authenticated;
     create table public.rt_feed (id bigint generated always as identity primary key, room text not null, body text);
     alter table public.rt_feed enable row level security;
     create policy rt_feed_read on public.rt_feed for select to authenticated
       using (exists (select 1 from public.rt_gate) and public.rt_can_join('room:' || room));
     grant select on public.rt_feed to authenticated;
     select realtime.enable_capture('public.rt_feed');`,
  );
});
afterAll(async () => {
  await Promise.all(opened.map((client) => client.removeAllChannels()));
  await server?.stop();
});

/** Subscribes to rt_feed inserts of `room`; the bodies arrive in `heard`. */
async function listen(client: SupabaseClient, room: string, heard: string[]): Promise<void> {
  opened.push(client);
  await new Promise<void>((done, fail) =>
    client
      .channel(`feed:${crypto.randomUUID()}`)
      .on("postgres_changes", { event: "INSERT", schema: "public", table: "rt_feed", filter: `room=eq.${room}` }, (change) =>
        heard.push((change.new as { body: string }).body))
      .subscribe((status) => (status === "SUBSCRIBED" ? done() : status !== "CLOSED" && fail(new Error(status)))),
  );
}

async function member(room: string, heard: string[]): Promise<void> {
  const someone = await person(server, { heartbeatIntervalMs: 1000 });
  await sql(server, `insert into public.rt_members values ('room:${room}', '${someone.id}')`);
  await someone.client.realtime.setAuth(someone.accessToken);
  await listen(someone.client, room, heard);
}

describe("the change feed", () => {
  it("sends a change to every subscriber who may read it and to no one else", async () => {
    const members = [[], [], []] as string[][];
    const outsiders = [[], []] as string[][];
    for (const heard of members) await member("shared", heard);
    for (const heard of outsiders) await member("elsewhere", heard);

    await sql(server, `insert into public.rt_feed (room, body) select 'shared', 'n' || n from generate_series(1, 5) n`);
    await eventually(() => members.every((heard) => heard.length === 5), 15_000, "every member's rows");
    await sleep(300);
    expect(members).toEqual(members.map(() => ["n1", "n2", "n3", "n4", "n5"]));
    expect(outsiders).toEqual([[], []]);
  });

  it("delivers, in order, the changes whose read-back timed out once the database can answer", async () => {
    const heard: string[] = [];
    await member("locked", heard);
    // The lock outlasts several statement time-outs of the feed's read-back.
    const holder = spawn("psql", [clusterUrl(server), "-X", "-q", "-c",
      "begin; lock table public.rt_gate in access exclusive mode; select pg_sleep(2); commit"]);
    const released = new Promise((done) => holder.once("exit", done));
    for (;;) {
      const held = await sql(server, `select count(*) from pg_locks where relation = 'public.rt_gate'::regclass and mode = 'AccessExclusiveLock' and granted`);
      if (held === "1") break;
      await sleep(20);
    }
    await sql(server, `insert into public.rt_feed (room, body) select 'locked', 'r' || n from generate_series(1, 20) n`);
    await released;
    await eventually(() => heard.length === 20, 15_000, "the rows held up by the lock");
    expect(heard).toEqual(Array.from({ length: 20 }, (_, i) => `r${i + 1}`));
  });
});
