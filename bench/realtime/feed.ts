// Live chat messages of one project while another project writes in bulk and the readers
// keep the database pool busy. 150 members of project Q have Q's chat open (the client's own
// project-message subscription) and read the chat paths again and again; project B's owner,
// subscribed to B, inserts 5,000 messages in five requests of 1,000. Meanwhile Q gets a
// message every 200 ms; its delivery time runs from the message's creation in the database to
// its arrival at each of the 150 readers. The same 150 subscribers with no load first: the
// quiet baseline. Targets under load: p95 at most 1 s, max at most 3 s.
import type { SupabaseClient } from "@supabase/supabase-js";
import { listChannels, listMessages, listReactions, postMessage } from "../../web/communication/chat/service";
import { subscribeProjectMessages } from "../../web/communication/chat/subscriptions";
import { countUnreadNotifications, listNotifications } from "../../web/communication/notifications/service";
import { startServer } from "../../tests/contract/harness";
import { signedUp, type Person } from "../../tests/contract/projects-fixture";
import { finish, percentile, report } from "../support/measure";

const READERS = Number(process.env.BENCH_READERS ?? 150);
const BULK_ROWS = 5000;
const BULK_BATCH = 1000;
const QUIET_MESSAGES = 25;
const EVERY_MS = 200;

const server = await startServer({
  // Every reader comes from this machine's one address, where a deployment would see many:
  // each reader names its own behind a trusted proxy.
  env: {
    NORVANE_TRUSTED_PROXY: "127.0.0.1",
    NORVANE_AUTH_SIGNUPS_PER_ADDRESS: "0",
    NORVANE_AUTH_SIGNUPS_PER_EMAIL: "0",
    NORVANE_MAX_CONNECTIONS: "2000",
    NORVANE_MAX_CONNECTIONS_PER_ADDRESS: "2000",
  },
});
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function projectOf(owner: Person, name: string): Promise<{ id: string; channel: string }> {
  const { data, error } = await owner.client.from("projects").insert({ name }).select("id").single();
  if (error) throw new Error(error.message);
  const id = (data as { id: string }).id;
  const general = (await listChannels(id, owner.client)).find((channel) => channel.is_default)!;
  return { id, channel: general.id };
}

const quietOwner = await signedUp(server, "q-owner");
const bulkOwner = await signedUp(server, "b-owner");
const quiet = await projectOf(quietOwner, "Q");
const bulk = await projectOf(bulkOwner, "B");
async function reader(index: number): Promise<Person> {
  const client = server.client({ global: { headers: { "x-forwarded-for": `198.51.100.${index + 1}` } } });
  const email = `reader-${index}-${crypto.randomUUID().slice(0, 8)}@example.com`;
  const { data, error } = await client.auth.signUp({ email, password: "pass-word-1" });
  if (error || !data.user) throw new Error(`sign-up of reader ${index}: ${error?.message}`);
  return { id: data.user.id, name: `reader-${index}`, email, client };
}
const readers: Person[] = [];
for (let i = 0; i < READERS; i += 25) {
  readers.push(...(await Promise.all(Array.from({ length: Math.min(25, READERS - i) }, (_, j) => reader(i + j)))));
}
await server.sql(
  `insert into public.project_members (project_id, user_id, role, status) values ${readers.map((r) => `('${quiet.id}', '${r.id}', 'viewer', 'active')`).join(", ")}`,
);

// Arrival delays per message id, in ms from the row's creation.
const delays = new Map<string, number[]>();
const arrived = (id: string, createdAt: string) => {
  const list = delays.get(id) ?? [];
  list.push(Date.now() - Date.parse(createdAt));
  delays.set(id, list);
};
const stops = readers.map((reader) => subscribeProjectMessages(quiet.id, (row) => arrived(row.id, row.created_at), reader.client));
let bulkHeard = 0;
stops.push(subscribeProjectMessages(bulk.id, () => bulkHeard++, bulkOwner.client));
const joined = (client: SupabaseClient) => client.getChannels().some((channel) => channel.state === "joined");
while (![...readers.map((r) => r.client), bulkOwner.client].every(joined)) await sleep(100);

// A refused send ("busy; try again") is sent again, as its writer would.
let sendRetries = 0;
async function post(body: string): Promise<string> {
  for (;;) {
    try {
      return (await postMessage(quiet.channel, quiet.id, body, quietOwner.client)).id;
    } catch (error) {
      if (!/try again/.test(String(error))) throw error;
      sendRetries++;
    }
  }
}

async function sendQuiet(count: number | (() => boolean)): Promise<string[]> {
  const ids: string[] = [];
  for (let i = 0; typeof count === "number" ? i < count : !count(); i++) {
    ids.push(await post(`q ${i}`));
    await sleep(EVERY_MS);
  }
  return ids;
}

async function settle(ids: string[]): Promise<void> {
  const until = Date.now() + 30_000;
  while (Date.now() < until && !ids.every((id) => (delays.get(id)?.length ?? 0) >= READERS)) await sleep(100);
}

function summary(ids: string[]) {
  const all = ids.flatMap((id) => delays.get(id) ?? []).sort((a, b) => a - b);
  return {
    delivered: all.length,
    expected: ids.length * READERS,
    p50: percentile(all, 0.5),
    p95: percentile(all, 0.95),
    max: all.at(-1) ?? Infinity,
  };
}

const baselineIds = await sendQuiet(QUIET_MESSAGES);
await settle(baselineIds);
const baseline = summary(baselineIds);

// The load: every reader reads the chat and bell paths back to back; B writes in bulk.
let loading = true;
let reads = 0;
let readErrors = 0;
const readLoops = readers.map(async (reader) => {
  while (loading) {
    try {
      await listChannels(quiet.id, reader.client);
      await listMessages(quiet.channel, 200, reader.client);
      await listReactions(quiet.channel, reader.client);
      await listNotifications(30, reader.client);
      await countUnreadNotifications(reader.client);
      reads += 5;
    } catch {
      readErrors++;
    }
  }
});
const loadStarted = Date.now();
const bulkWrite = (async () => {
  await sleep(1000);  // the readers have the pool by now
  for (let n = 0; n < BULK_ROWS; n += BULK_BATCH) {
    const rows = Array.from({ length: BULK_BATCH }, (_, i) => ({ channel_id: bulk.channel, project_id: bulk.id, body: `bulk ${n + i}` }));
    const { error } = await bulkOwner.client.from("messages").insert(rows);
    // A busy server's "try again" is tried again, as the writer would.
    if (error && !/try again/.test(error.message)) throw new Error(`bulk insert: ${error.message}`);
    if (error) n -= BULK_BATCH;
  }
})();
let bulkDone = false;
void bulkWrite.then(() => (bulkDone = true));
// Messages go on until B's 5,000 have all reached B's subscriber (or a minute has passed).
const loadIds = await sendQuiet(() => (bulkDone && bulkHeard >= BULK_ROWS) || Date.now() - loadStarted > 60_000);
await bulkWrite;
loading = false;
await Promise.all(readLoops);
const loadSeconds = (Date.now() - loadStarted) / 1000;
await settle(loadIds);
const loaded = summary(loadIds);
stops.forEach((stop) => stop());
await server.stop();

const line = (name: string, s: ReturnType<typeof summary>) =>
  `${name}: ${s.delivered}/${s.expected} delivered, p50 ${s.p50} ms, p95 ${s.p95} ms, max ${s.max} ms`;
console.log(`live chat messages to ${READERS} readers of one project`);
console.log(`  ${line("quiet", baseline)}`);
console.log(`  ${line("under load", loaded)}`);
console.log(`  load: ${loadSeconds.toFixed(1)} s, ${(reads / loadSeconds).toFixed(0)} reads/s (${readErrors} failed), ` +
  `B's ${BULK_ROWS} rows ${bulkHeard} heard live, ${sendRetries} sends tried again; machine load ${(await import("node:os")).loadavg()[0]!.toFixed(1)}`);
const complete = loaded.delivered === loaded.expected && baseline.delivered === baseline.expected;
report("delivery p95 under load", loaded.p95 / 1000, "≤ 1 s", complete && loaded.p95 <= 1000, `baseline p95 ${baseline.p95} ms`);
report("delivery max under load", loaded.max / 3000, "≤ 1 (3 s)", complete && loaded.max <= 3000, `baseline max ${baseline.max} ms`);
finish();
