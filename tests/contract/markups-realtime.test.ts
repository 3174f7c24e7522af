// The live channels of a sheet against the real server: who may join, which events each role
// may send (checked at join, token refresh and membership change, on the socket and over HTTP), forged senders,
// and table changes that reach only those who may read the row.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { subscribeMarkupRows, subscribeSheetMarkupCounts } from "../../web/markups/collab/markupRows";
import { setRealtimeAuthFromSession } from "../../web/markups/collab/realtimeAuth";
import { SheetCollabChannel, sheetChannelName, type PresenceEntry } from "../../web/markups/collab/sheetChannel";
import type { Markup } from "../../web/markups/markup";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, rect, signedUp, type MarkupPerson } from "./markups-fixture";
import { eventually, sleep } from "./realtime-storage-fixtures";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let sheetId: string;
const cleanups: (() => unknown)[] = [];

beforeAll(async () => {
  // Joined channels are checked again every second here, not every minute.
  server = await startServer({ env: { NORVANE_REALTIME_RECHECK_SECONDS: "1" } });
  [owner, editor, viewer, stranger] = (await Promise.all(["owner", "editor", "viewer", "stranger"].map((n) => signedUp(server, n)))) as [
    MarkupPerson,
    MarkupPerson,
    MarkupPerson,
    MarkupPerson,
  ];
  projectId = await createProject(owner, [[editor, "editor"], [viewer, "viewer"]], server);
  sheetId = await createSheet(owner, projectId);
  await Promise.all([owner, editor, viewer, stranger].map((p) => setRealtimeAuthFromSession(p.client)));
});
// A client keeps one channel per topic: each test leaves what it joined.
afterEach(async () => {
  for (const cleanup of cleanups.splice(0)) await cleanup();
});
afterAll(async () => {
  await server?.stop();
});

interface Heard {
  presence: PresenceEntry[][];
  cursors: string[];
  ops: { from: string; upserts: Markup[]; deletes: string[] }[];
  dirty: string[];
}

async function listen(person: MarkupPerson, role = "editor"): Promise<Heard> {
  const heard: Heard = { presence: [], cursors: [], ops: [], dirty: [] };
  const handle = SheetCollabChannel(
    sheetId,
    { userId: person.id, name: role, role, color: "#000" },
    {
      onPresence: (entries) => heard.presence.push(entries),
      onCursor: (cursor) => heard.cursors.push(cursor.userId),
      onMarkupsDirty: (from) => heard.dirty.push(from),
      onMarkupOps: (from, upserts, deletes) => heard.ops.push({ from, upserts, deletes }),
    },
    person.client,
  );
  cleanups.push(() => handle.leave());
  await eventually(() => heard.presence.some((list) => list.some((p) => p.userId === person.id)), 5000, "own presence");
  return heard;
}

const quietHandlers = { onPresence: () => {}, onCursor: () => {}, onMarkupsDirty: () => {}, onMarkupOps: () => {} };

/** Another tab of the same person: its own socket over the same stored session. */
async function signedIn(at: TestServer, person: MarkupPerson): Promise<SupabaseClient> {
  const { data } = await person.client.auth.getSession();
  const client = at.client();
  const { error } = await client.auth.setSession({ access_token: data.session!.access_token, refresh_token: data.session!.refresh_token });
  if (error) throw new Error(error.message);
  await setRealtimeAuthFromSession(client);
  cleanups.push(() => client.removeAllChannels());
  return client;
}

/** A raw channel on the sheet, for sends the application never makes. */
async function rawChannel(client: SupabaseClient, key: string) {
  const channel = client.channel(sheetChannelName(sheetId), { config: { private: true, presence: { key } } });
  const status = await new Promise<string>((done) => channel.subscribe((s) => s !== "CLOSED" && done(s)));
  cleanups.push(() => client.removeChannel(channel));
  return { channel, status };
}

const markupOps = (userId: string) => ({ type: "broadcast" as const, event: "markup-ops", payload: { userId, upserts: [JSON.parse(JSON.stringify(rect()))], deletes: [] } });

describe("the sheet channel", () => {
  it("keeps strangers out", async () => {
    const { status } = await rawChannel(stranger.client, stranger.id);
    expect(status).toBe("CHANNEL_ERROR");
  });

  it("takes cursors from any member, markup messages only from those who edit, and no forged sender", async () => {
    const heard = await listen(owner, "owner");
    const fromViewer = await rawChannel(viewer.client, viewer.id);
    const fromEditor = await rawChannel(editor.client, editor.id);
    expect([fromViewer.status, fromEditor.status]).toEqual(["SUBSCRIBED", "SUBSCRIBED"]);

    await fromViewer.channel.send({ type: "broadcast", event: "cursor", payload: { userId: viewer.id, x: 1, y: 2, pageIndex: 0 } });
    await fromViewer.channel.send(markupOps(viewer.id));
    await fromEditor.channel.send(markupOps(editor.id));
    // Forged: the editor names the viewer, per event and in presence.
    await fromEditor.channel.send({ type: "broadcast", event: "cursor", payload: { userId: viewer.id, x: 9, y: 9, pageIndex: 0 } });
    await fromEditor.channel.send(markupOps(owner.id));
    expect(await fromEditor.channel.track({ userId: owner.id, name: "owner", role: "owner", color: "#f00" })).not.toBe("ok");
    expect(await fromViewer.channel.track({ userId: viewer.id, name: "viewer", role: "viewer", color: "#0f0" })).toBe("ok");

    await eventually(() => heard.ops.length >= 1 && heard.cursors.length >= 1, 5000, "the allowed messages");
    await eventually(() => heard.presence.at(-1)!.some((p) => p.userId === viewer.id), 5000, "the viewer's presence");
    await sleep(300);
    expect(heard.cursors).toEqual([viewer.id]);
    expect(heard.ops.map((op) => op.from)).toEqual([editor.id]);
    expect(heard.presence.at(-1)!.map((p) => p.userId).sort()).toEqual([owner.id, viewer.id].sort());
  });

  it("checks the HTTP broadcast path by event too", async () => {
    const heard = await listen(editor);
    // An unsubscribed channel sends over HTTP.
    const post = async (client: SupabaseClient, message: ReturnType<typeof markupOps>) => {
      const channel = client.channel(`${sheetChannelName(sheetId)}`, { config: { private: true } });
      const answer = await channel.send(message);
      await client.removeChannel(channel);
      return answer;
    };
    expect(await post(viewer.client, markupOps(viewer.id))).toBe("error");
    expect(await post(owner.client, markupOps(editor.id))).toBe("error");
    expect(await post(viewer.client, { type: "broadcast", event: "cursor", payload: { userId: viewer.id, x: 0, y: 0, pageIndex: 0 } } as never)).toBe("ok");
    expect(await post(owner.client, markupOps(owner.id))).toBe("ok");
    await eventually(() => heard.ops.length === 1 && heard.cursors.length === 1, 5000, "the allowed posts");
    expect(heard.ops[0]!.from).toBe(owner.id);
  });

  // With one presence key for both tabs the client library loses the first tab's leave.
  it("tells peers of each tab's leave when one person has the sheet open in two tabs", async () => {
    const heard = await listen(owner, "owner");
    const tabs = await Promise.all([1, 2].map(() => signedIn(server, editor)));
    const handles = tabs.map((client) =>
      SheetCollabChannel(sheetId, { userId: editor.id, name: "editor", role: "editor", color: "#00f" }, quietHandlers, client),
    );
    const editorEntries = () => heard.presence.at(-1)!.filter((p) => p.userId === editor.id).length;
    await eventually(() => editorEntries() === 2, 5000, "both tabs present");
    // One tab leaves the sheet, the other closes without a word: each goes on its own.
    handles[0]!.leave();
    await eventually(() => editorEntries() === 1, 5000, "the first tab's leave");
    tabs[1]!.realtime.disconnect();
    await eventually(() => editorEntries() === 0, 5000, "the second tab's leave");
    expect(heard.presence.at(-1)!.map((p) => p.userId)).toEqual([owner.id]);
  });

  // The role change itself also starts a check (tests/contract/realtime-rights.test.ts).
  it("has asked again by the time the token is refreshed", async () => {
    const heard = await listen(owner, "owner");
    const member = await signedUp(server, "demoted");
    await server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${member.id}', 'editor', 'active')`);
    await setRealtimeAuthFromSession(member.client);
    const { channel } = await rawChannel(member.client, member.id);
    await server.sql(`update public.project_members set role = 'viewer' where user_id = '${member.id}'`);
    const { data } = await member.client.auth.refreshSession();
    await member.client.realtime.setAuth(data.session!.access_token);
    await sleep(300);
    await channel.send(markupOps(member.id));
    await sleep(500);
    expect(heard.ops.filter((op) => op.from === member.id)).toHaveLength(0);
  });
});

describe("table changes", () => {
  it("reach a member only for rows the member may read, soft deletions included", async () => {
    const seen: string[] = [];
    let refetches = 0;
    const raw = viewer.client
      .channel(`collab:markups:${sheetId}`, { config: { private: true } })
      .on("postgres_changes", { event: "*", schema: "public", table: "markups", filter: `sheet_id=eq.${sheetId}` }, (change) => {
        seen.push(`${change.eventType}:${(change.new as { visibility?: string }).visibility ?? "-"}:${Object.keys(change.old).join(",")}`);
      });
    await new Promise<void>((done) => raw.subscribe((s) => s === "SUBSCRIBED" && done()));
    cleanups.push(() => viewer.client.removeChannel(raw));
    const unsubscribe = subscribeMarkupRows(sheetId, () => (refetches += 1), editor.client);
    cleanups.push(unsubscribe);
    // The member's channel joins on its own: wait for it, not for a time.
    await eventually(() => editor.client.getChannels().some((c) => c.topic.endsWith(`collab:markups:${sheetId}`) && c.state === "joined"), 10_000, "the member's row channel");

    const m = rect();
    await owner.markups.persistMarkups(sheetId, projectId, [m], owner.id);
    await sleep(500);
    expect(seen).toEqual([]);
    await owner.markups.publishMarkupsByAnn(sheetId, [m.id], true);
    await owner.markups.softDeleteMarkupsByAnn(sheetId, [m.id]);
    await eventually(() => seen.length === 2, 5000, "publish and delete");
    // Old records carry the id alone.
    expect(seen).toEqual(["UPDATE:published:id", "UPDATE:published:id"]);
    await eventually(() => refetches >= 2, 5000, "the member's refetches");
  });

  it("keeps strangers off the table-change and count channels", async () => {
    for (const name of [`collab:markups:${sheetId}`, `collab:sheet-counts:${projectId}`]) {
      const channel = stranger.client.channel(name, { config: { private: true } });
      const status = await new Promise<string>((done) => channel.subscribe((s) => s !== "CLOSED" && done(s)));
      expect(status).toBe("CHANNEL_ERROR");
      await stranger.client.removeChannel(channel);
    }
  });

  it("moves the sheet's markup count with an insert and tells the project's count channel", async () => {
    const counts: [string, number][] = [];
    const unsubscribe = subscribeSheetMarkupCounts(projectId, (id, count) => counts.push([id, count]), viewer.client);
    cleanups.push(unsubscribe);
    await sleep(500);
    const countSheet = await createSheet(owner, projectId);
    await editor.markups.persistMarkups(countSheet, projectId, [rect(), rect()], editor.id);
    await eventually(() => counts.some(([id, n]) => id === countSheet && n === 2), 5000, "the count change");
    const { data } = await owner.client.from("sheets").select("markup_count").eq("id", countSheet).single();
    expect(data).toEqual({ markup_count: 2 });
  });

  it("send a deleted sheet only to those who may view its project, however they filter", async () => {
    const gone = await createSheet(owner, projectId);
    const heard: Record<string, string[]> = { owner: [], stranger: [] };
    for (const [name, person] of [["owner", owner], ["stranger", stranger]] as const) {
      const channel = person.client
        .channel(`deleted-sheets-${name}`)
        .on("postgres_changes", { event: "DELETE", schema: "public", table: "sheets", filter: `id=eq.${gone}` }, (change) =>
          heard[name]!.push(String((change.old as { id?: string }).id)),
        );
      await new Promise<void>((done) => channel.subscribe((status) => status === "SUBSCRIBED" && done()));
      cleanups.push(() => person.client.removeChannel(channel));
    }
    await server.sql(`delete from public.sheets where id = '${gone}'`);
    await eventually(() => heard.owner!.length === 1, 10_000, "the owner's delete");
    await sleep(500);
    expect(heard).toEqual({ owner: [gone], stranger: [] });
  });
});

describe("a member who leaves the project", () => {
  it("loses the sheet channel at the next check", async () => {
    const leaver = await signedUp(server, "leaver");
    await server.sql(`insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${leaver.id}', 'editor', 'active')`);
    await setRealtimeAuthFromSession(leaver.client);
    const states: string[] = [];
    const channel = leaver.client.channel(sheetChannelName(sheetId), { config: { private: true } });
    channel.subscribe((status) => states.push(status));
    cleanups.push(() => leaver.client.removeChannel(channel));
    await eventually(() => states.includes("SUBSCRIBED"), 10_000, "the join");
    await server.sql(`delete from public.project_members where project_id = '${projectId}' and user_id = '${leaver.id}'`);
    await eventually(() => states.some((s) => s === "CHANNEL_ERROR" || s === "CLOSED"), 15_000, "the channel's end");
  });
});
