// A signed-in user trying to speak for someone else on realtime: the sender keys are checked
// wherever they sit in a broadcast or presence payload, over the socket and over HTTP.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { person, type Person } from "./realtime-storage-fixtures";

let server: TestServer;
let alice: Person;
let channel: RealtimeChannel;
const bob = crypto.randomUUID();
// Stands for the caller's id, which is known only once the test runs.
const SELF = "<self>";

beforeAll(async () => {
  server = await startServer();
  alice = await person(server, { heartbeatIntervalMs: 1000 });
  await alice.client.realtime.setAuth(alice.accessToken);
  channel = alice.client.channel("hostile-sender", { config: { broadcast: { ack: true }, presence: { key: "any key" } } });
  await new Promise<void>((done, fail) =>
    channel.subscribe((status) => (status === "SUBSCRIBED" ? done() : status !== "CLOSED" && fail(new Error(status)))),
  );
});
afterAll(async () => {
  await alice?.client.removeAllChannels();
  await server?.stop();
});

const forged: Array<[string, Record<string, unknown>]> = [
  ["another user's id", { userId: bob }],
  ["another id under sender_id", { sender_id: bob }],
  ["the caller's id inside an array", { userId: [SELF] }],
  ["a number", { user_id: 7 }],
  ["null", { senderId: null }],
  ["a nested object", { cursor: { at: [1, 2], senderId: bob } }],
  ["an object inside an array", { items: [{ ok: true }, { user_id: bob }] }],
  ["another spelling of the key", { UserId: bob }],
  ["a from naming another", { from: bob }],
];

function own(): Array<[string, Record<string, unknown>]> {
  return [
    ["no sender key", { x: 1 }],
    ["the caller's id, top level and nested", { userId: alice.id, item: { sender_id: alice.id } }],
  ];
}

async function httpBroadcast(payload: Record<string, unknown>): Promise<number> {
  const response = await fetch(`${server.apiUrl}/realtime/v1/api/broadcast`, {
    method: "POST",
    headers: { apikey: server.publishableKey, authorization: `Bearer ${alice.accessToken}`, "content-type": "application/json" },
    body: JSON.stringify({ messages: [{ topic: "hostile-sender", event: "cursor", payload }] }),
  });
  return response.status;
}

describe("a payload naming a sender other than the caller", () => {
  it.each(forged)("is refused as a broadcast, a presence and over HTTP: %s", async (_, payload) => {
    const concrete = JSON.parse(JSON.stringify(payload).replaceAll(SELF, alice.id));
    expect(await channel.send({ type: "broadcast", event: "cursor", payload: concrete })).toBe("error");
    expect(await channel.track(concrete)).toBe("error");
    expect(await httpBroadcast(concrete)).toBe(403);
  });

  it("leaves the caller's own payloads and a free-form presence key alone", async () => {
    for (const [, payload] of own()) {
      expect(await channel.send({ type: "broadcast", event: "cursor", payload })).toBe("ok");
      expect(await channel.track(payload)).toBe("ok");
      expect(await httpBroadcast(payload)).toBe(202);
    }
  });
});
