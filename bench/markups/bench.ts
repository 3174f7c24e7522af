// Prints measured values and their ratios to the targets: the save callback's difference save
// at most 3x a plain bulk upsert of the same 50 rows, and delta fan-out p95 at most 50 ms and
// at most 1.5x the same payload on a public channel.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { startServer, type TestServer } from "../../tests/contract/harness";
import { createProject, createSheet, edit, rect, signedUp, type MarkupPerson } from "../../tests/contract/markups-fixture";
import { createMarkupCallbacks } from "../../web/markups/callbacks";
import { setRealtimeAuthFromSession } from "../../web/markups/collab/realtimeAuth";
import { SheetCollabChannel } from "../../web/markups/collab/sheetChannel";
import type { Markup } from "../../web/markups/markup";
import { markupToRow } from "../../web/markups/row";

const SHEET_MARKUPS = 5000;
const CHANGED = 50;
const ROUNDS = 7;
const PEERS = 20;
const DELTA_MARKUPS = 20;
const DELTAS = 60;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
};
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function differenceSave(server: TestServer, owner: MarkupPerson, projectId: string): Promise<void> {
  const sheetId = await createSheet(owner, projectId);
  const markups = Array.from({ length: SHEET_MARKUPS }, () => rect());
  for (let i = 0; i < markups.length; i += 1000) {
    await owner.markups.persistMarkups(sheetId, projectId, markups.slice(i, i + 1000), owner.id, []);
  }
  const context = { currentSheetId: sheetId, viewedSheetId: sheetId, projectId, userId: owner.id, online: true };
  const callbacks = createMarkupCallbacks({ getContext: () => context, service: owner.markups });
  let own: Markup[] = await callbacks.onLoadMarkups();
  const saves: number[] = [];
  const upserts: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = round * CHANGED;
    own = own.map((m, i) => (i >= start && i < start + CHANGED ? edit(m, { label: `round ${round}` }) : m));
    const ids = own.map((m) => m.id);
    let began = performance.now();
    await callbacks.onPersistMarkups(own, ids);
    saves.push(performance.now() - began);
    const rows = own.slice(start, start + CHANGED).map((m) => ({ ...markupToRow(m, sheetId, projectId), deleted_at: null }));
    began = performance.now();
    const { error } = await owner.client.from("markups").upsert(rows, { onConflict: "sheet_id,ann_id" }).select("id");
    if (error) throw new Error(error.message);
    upserts.push(performance.now() - began);
  }
  const save = median(saves);
  const upsert = median(upserts);
  console.log(`difference save of ${CHANGED} of ${SHEET_MARKUPS} markups: median ${save.toFixed(1)} ms; plain upsert of the ${CHANGED} rows: ${upsert.toFixed(1)} ms`);
  console.log(`  ratio save / upsert: ${(save / upsert).toFixed(2)} (at most 3)`);
  void server;
}

async function joined(channel: RealtimeChannel): Promise<void> {
  await new Promise<void>((done, fail) =>
    channel.subscribe((status) => (status === "SUBSCRIBED" ? done() : status !== "CLOSED" && fail(new Error(status)))),
  );
}

async function fanOut(people: MarkupPerson[], sheetId: string): Promise<void> {
  const [sender, ...peers] = people as [MarkupPerson, ...MarkupPerson[]];
  const delta = () => Array.from({ length: DELTA_MARKUPS }, (_, i) => rect({ label: i === 0 ? String(performance.now()) : "x" }));

  const sheetLatencies: number[] = [];
  const handles = peers.map((peer) =>
    SheetCollabChannel(
      sheetId,
      { userId: peer.id, name: "peer", role: "editor", color: "#000" },
      {
        onPresence: () => undefined,
        onCursor: () => undefined,
        onMarkupsDirty: () => undefined,
        onMarkupOps: (_from, upserts) => sheetLatencies.push(performance.now() - Number(upserts[0]!.label)),
      },
      peer.client,
    ),
  );
  const own = SheetCollabChannel(sheetId, { userId: sender.id, name: "sender", role: "owner", color: "#000" }, {
    onPresence: () => undefined, onCursor: () => undefined, onMarkupsDirty: () => undefined, onMarkupOps: () => undefined,
  }, sender.client);
  await sleep(2000);
  for (let i = 0; i < DELTAS; i++) {
    own.sendMarkupOps(delta(), []);
    await sleep(50);
  }
  await sleep(1000);
  own.leave();
  for (const handle of handles) handle.leave();

  const publicLatencies: number[] = [];
  const channels = await Promise.all(
    peers.map(async (peer) => {
      const channel = peer.client.channel(`bench:markups:${sheetId}`);
      channel.on("broadcast", { event: "markup-ops" }, ({ payload }) =>
        publicLatencies.push(performance.now() - Number((payload as { upserts: { label: string }[] }).upserts[0]!.label)),
      );
      await joined(channel);
      return channel;
    }),
  );
  const senderChannel = sender.client.channel(`bench:markups:${sheetId}`);
  await joined(senderChannel);
  for (let i = 0; i < DELTAS; i++) {
    await senderChannel.send({ type: "broadcast", event: "markup-ops", payload: { userId: sender.id, upserts: JSON.parse(JSON.stringify(delta())), deletes: [] } });
    await sleep(50);
  }
  await sleep(1000);
  for (const channel of [...channels, senderChannel]) await channel.unsubscribe();

  const expected = PEERS * DELTAS;
  const sheetP95 = percentile(sheetLatencies, 95);
  const publicP95 = percentile(publicLatencies, 95);
  console.log(`delta of ${DELTA_MARKUPS} markups to ${PEERS} peers: sheet channel ${sheetLatencies.length}/${expected} delivered, p95 ${sheetP95.toFixed(1)} ms; public channel ${publicLatencies.length}/${expected}, p95 ${publicP95.toFixed(1)} ms`);
  console.log(`  ratio p95 / 50 ms target: ${(sheetP95 / 50).toFixed(2)} (at most 1)`);
  console.log(`  ratio sheet / public p95: ${(sheetP95 / publicP95).toFixed(2)} (at most 1.5)`);
}

const server = await startServer();
try {
  const people = await Promise.all(Array.from({ length: PEERS + 1 }, (_, i) => signedUp(server, `bench${i}`)));
  const [owner, ...members] = people as [MarkupPerson, ...MarkupPerson[]];
  const projectId = await createProject(owner, members.map((m) => [m, "editor"] as [MarkupPerson, "editor"]), server);
  await differenceSave(server, owner, projectId);
  await Promise.all(people.map((p) => setRealtimeAuthFromSession(p.client)));
  await fanOut(people, await createSheet(owner, projectId));
} finally {
  await server.stop();
}
