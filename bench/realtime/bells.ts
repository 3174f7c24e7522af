// The bell's change feed under load: 300 open bells, 200 notifications for one of them.
// Each bell listens to every insert of its table and the server's read-back decides what a
// subscriber may see; the same run with a user_id filter on every bell is the yardstick.
import { createClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import type { TestServer } from "../../tests/contract/harness";
import { person } from "../../tests/contract/realtime-storage-fixtures";
import { signedUp } from "../../tests/contract/projects-fixture";
import { percentile } from "../support/measure";

const BELLS = 300;
const NOTIFICATIONS = 200;

type Client = ReturnType<TestServer["client"]>;

function bell(client: Client, userId: string | null, onKey: (key: string) => void): Promise<void> {
  const filter = userId ? { filter: `user_id=eq.${userId}` } : {};
  return new Promise((done, fail) =>
    client
      .channel(`notifications-bell:${crypto.randomUUID().slice(0, 8)}`)
      .on("postgres_changes" as never, { event: "INSERT", schema: "public", table: "notifications", ...filter }, (change: { new: { dedupe_key: string } }) =>
        onKey(change.new.dedupe_key))
      .subscribe((status) => (status === "SUBSCRIBED" ? done() : status !== "CLOSED" && fail(new Error(status)))),
  );
}

/** Delivery p95 in ms to the one recipient among the open bells. */
async function deliveryP95(server: TestServer, filtered: boolean): Promise<{ p95: number; delivered: number }> {
  const target = await signedUp(server, `bell-${filtered ? "f" : "u"}`);
  await target.client.auth.signInWithPassword({ email: target.email, password: "pass-word-1" });
  const others = await Promise.all(Array.from({ length: BELLS - 1 }, () => person(server, { heartbeatIntervalMs: 5000 })));
  const sentAt = new Map<string, number>();
  const latencies: number[] = [];
  const { data: session } = await target.client.auth.getSession();
  await target.client.realtime.setAuth(session.session!.access_token);
  await bell(target.client, filtered ? target.id : null, (key) => latencies.push(performance.now() - sentAt.get(key)!));
  for (const other of others) {
    await other.client.realtime.setAuth(other.accessToken);
    await bell(other.client, filtered ? other.id : null, () => undefined);
  }
  const service = createClient(server.apiUrl, server.serviceKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
  const run = crypto.randomUUID().slice(0, 8);
  for (let i = 0; i < NOTIFICATIONS; i++) {
    const key = `bench:${run}:${i}`;
    sentAt.set(key, performance.now());
    const { error } = await service.from("notifications").insert({ user_id: target.id, kind: "mention", dedupe_key: key });
    if (error) throw new Error(error.message);
    await new Promise((done) => setTimeout(done, 10));
  }
  await new Promise((done) => setTimeout(done, 2000));
  await Promise.all([target, ...others].map((someone) => someone.client.removeAllChannels()));
  return { p95: percentile(latencies.sort((a, b) => a - b), 0.95), delivered: latencies.length };
}

export async function bellDelivery(server: TestServer): Promise<void> {
  const unfiltered = await deliveryP95(server, false);
  const filtered = await deliveryP95(server, true);
  console.log(`bell delivery, ${BELLS} bells, ${NOTIFICATIONS} notifications to one: unfiltered p95 ${unfiltered.p95.toFixed(1)} ms ` +
    `(${unfiltered.delivered}/${NOTIFICATIONS}), user_id-filtered p95 ${filtered.p95.toFixed(1)} ms (${filtered.delivered}/${NOTIFICATIONS})`);
  console.log(`  ratio unfiltered / filtered p95: ${(unfiltered.p95 / filtered.p95).toFixed(2)} (at most 2)`);
}
