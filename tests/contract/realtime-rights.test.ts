// Live channel rights follow project membership at once: the server's periodic check is left at
// its default minute here, so anything within a few seconds comes from the membership change
// itself. Presence says each person's role and name as the project knows them.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { setRealtimeAuthFromSession } from "../../web/markups/collab/realtimeAuth";
import { SheetCollabChannel, sheetChannelName, type PresenceEntry } from "../../web/markups/collab/sheetChannel";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, rect, signedUp, type MarkupPerson } from "./markups-fixture";
import { eventually } from "./realtime-storage-fixtures";

let server: TestServer;
let owner: MarkupPerson;
let projectId: string;
let sheetId: string;
const cleanups: (() => unknown)[] = [];

beforeAll(async () => {
  server = await startServer();
  owner = await signedUp(server, "owner");
  projectId = await createProject(owner, [], server);
  sheetId = await createSheet(owner, projectId);
  await setRealtimeAuthFromSession(owner.client);
});
afterEach(async () => {
  for (const cleanup of cleanups.splice(0)) await cleanup();
});
afterAll(async () => {
  await server?.stop();
});

async function member(name: string, role: string): Promise<MarkupPerson> {
  const person = await signedUp(server, name);
  await server.sql(
    `insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${person.id}', '${role}', 'active')`,
  );
  await setRealtimeAuthFromSession(person.client);
  return person;
}

async function joined(person: MarkupPerson): Promise<{ channel: RealtimeChannel; states: string[] }> {
  const states: string[] = [];
  const channel = person.client.channel(sheetChannelName(sheetId), { config: { private: true, presence: { key: person.id } } });
  channel.subscribe((status) => states.push(status));
  cleanups.push(() => person.client.removeChannel(channel));
  await eventually(() => states.includes("SUBSCRIBED"), 10_000, "the join");
  return { channel, states };
}

function ownerHears() {
  const heard = { presence: [] as PresenceEntry[][], opsFrom: [] as string[] };
  const handle = SheetCollabChannel(
    sheetId,
    { userId: owner.id, name: "owner", role: "owner", color: "#000" },
    {
      onPresence: (entries) => heard.presence.push(entries),
      onCursor: () => undefined,
      onMarkupsDirty: () => undefined,
      onMarkupOps: (from) => heard.opsFrom.push(from),
    },
    owner.client,
  );
  cleanups.push(() => handle.leave());
  return heard;
}

const markupOps = (userId: string) => ({
  type: "broadcast" as const,
  event: "markup-ops",
  payload: { userId, upserts: [JSON.parse(JSON.stringify(rect()))], deletes: [] },
});

describe("a membership change", () => {
  it("ends the sheet channel of a member the owner removes, at once", async () => {
    const leaver = await member("leaver", "editor");
    const { states } = await joined(leaver);
    const { error } = await owner.client.from("project_members").delete().eq("project_id", projectId).eq("user_id", leaver.id);
    expect(error).toBeNull();
    await eventually(() => states.some((s) => s === "CHANNEL_ERROR" || s === "CLOSED"), 10_000, "the channel's end");
  });

  it("stops a demoted editor's markup messages at once, while a member who stays keeps the channel", async () => {
    const heard = ownerHears();
    const demoted = await member("demoted", "editor");
    const kept = await member("kept", "editor");
    const { channel } = await joined(demoted);
    const keptChannel = await joined(kept);
    await expect
      .poll(async () => (await channel.send(markupOps(demoted.id)), heard.opsFrom.includes(demoted.id)), { timeout: 10_000, interval: 200 })
      .toBe(true);

    const { error } = await owner.client.from("project_members").update({ role: "viewer" }).eq("project_id", projectId).eq("user_id", demoted.id);
    expect(error).toBeNull();
    // Sends are dropped once the re-check has answered: wait for a send that is not heard.
    const fromDemoted = () => heard.opsFrom.filter((id) => id === demoted.id).length;
    await expect
      .poll(
        async () => {
          const before = fromDemoted();
          await channel.send(markupOps(demoted.id));
          await new Promise((done) => setTimeout(done, 300));
          return fromDemoted() === before;
        },
        { timeout: 10_000, interval: 0 },
      )
      .toBe(true);
    const dropped = fromDemoted();
    await channel.send(markupOps(demoted.id));
    await keptChannel.channel.send(markupOps(kept.id));
    await eventually(() => heard.opsFrom.includes(kept.id), 10_000, "the other editor's send");
    expect(fromDemoted()).toBe(dropped);
    expect(keptChannel.states).not.toContain("CLOSED");
  });
});

describe("presence", () => {
  it("shows the role and name the project gives, whatever the tracker claims", async () => {
    const heard = ownerHears();
    const viewer = await member("Vera", "viewer");
    const { channel } = await joined(viewer);
    expect(await channel.track({ userId: viewer.id, name: "Alice", role: "owner", color: "#f00" })).toBe("ok");
    await eventually(() => heard.presence.at(-1)?.some((p) => p.userId === viewer.id) ?? false, 10_000, "the viewer's presence");
    expect(heard.presence.at(-1)!.find((p) => p.userId === viewer.id)).toMatchObject({ name: "Vera", role: "viewer", color: "#f00" });
  });
});
