// Project chat on the server: who reads which channel, what the server owns in each row, and
// the notifications messages produce.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import {
  addReaction, archiveChannel, createChannel, createOrGetDm, listChannels, listMessages, listPinDrafts, markChannelRead,
  postMessage, postMessageWithDrawingRef, postPinDraft, removeReaction, type Channel,
} from "../../web/communication/chat/service";
import { subscribeProjectMessages, subscribeReactions } from "../../web/communication/chat/subscriptions";
import { loadDmPreviews } from "../../web/communication/notifications/service";
import { addGroupMember, createProjectGroup } from "../../web/projects/service/groups";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createSheet, type MarkupPerson } from "./markups-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let otherProjectId: string;
let sheetId: string;
let otherSheetId: string;
let general: Channel;
let secret: Channel;
let service: SupabaseClient;

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

beforeAll(async () => {
  server = await startServer();
  ({ owner, editor, reviewer, viewer, stranger, projectId, otherProjectId, sheetId, otherSheetId } = await castOfRoles(server));
  service = createClient(server.apiUrl, server.serviceKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
  await server.sql(`update public.sheets set page_count = 2 where id = '${sheetId}'`);
  general = (await listChannels(projectId, viewer.client)).find((c) => c.is_default)!;
  secret = await createChannel(projectId, "  설계팀  ", "private", editor.client);
}, 60_000);
afterAll(async () => server?.stop());

const ref = (fields: Record<string, unknown> = {}) => ({ chain_id: sheetId, sheet_id: sheetId, page_index: 1, pin_x: 0.5, pin_y: -2, ...fields });

describe("channels", () => {
  it("every project has one default channel; new ones are trimmed and their extras are the server's", async () => {
    expect(general).toMatchObject({ is_default: true, kind: "public", archived_at: null });
    expect((await listChannels(otherProjectId, stranger.client)).filter((c) => c.is_default)).toHaveLength(1);
    expect(secret).toMatchObject({ name: "설계팀", kind: "private", is_dm: false });
    expect((await listChannels(projectId, viewer.client)).map((c) => c.id)).not.toContain(secret.id);
    expect((await listChannels(projectId, editor.client)).map((c) => c.id)).toContain(secret.id);
  });

  it("direct messages pair two active members once and tell the peer", async () => {
    const first = await createOrGetDm(projectId, reviewer.id, editor.client);
    expect(await createOrGetDm(projectId, editor.id, reviewer.client)).toBe(first);
    const sent = await postMessage(first, projectId, `@[리뷰어](${reviewer.id})  도면 확인\n부탁드립니다`, editor.client);
    const { data } = await reviewer.client.from("notifications").select("kind,channel_id,message_id").eq("channel_id", first);
    expect(data).toEqual([{ kind: "dm", channel_id: first, message_id: sent.id }]);
    expect(await loadDmPreviews([sent.id], reviewer.client)).toEqual(new Map([[sent.id, { sender: "editor", text: "@리뷰어 도면 확인 부탁드립니다" }]]));
    expect((await listMessages(first, 200, viewer.client))).toEqual([]);
  });
});

describe("messages", () => {
  it("take their channel's project and the caller as author, and a location its chain", async () => {
    const message = await postMessage(general.id, otherProjectId, "안녕하세요", viewer.client);
    expect(message).toMatchObject({ project_id: projectId, author: viewer.id });
    const v2 = (await server.sql(
      `insert into public.sheets (project_id, sheet_no, version_no, name, page_count)
       select project_id, sheet_no, 2, name, 3 from public.sheets where id = '${sheetId}' returning id`,
    )).split("\n")[0]!.trim();
    const pinned = await postMessageWithDrawingRef(general.id, projectId, "여기", ref({ sheet_id: v2, chain_id: v2, page_index: 2 }), editor.client);
    const { data } = await editor.client.from("message_drawing_refs").select("chain_id,sheet_id").eq("message_id", pinned.id);
    expect(data).toEqual([{ chain_id: sheetId, sheet_id: v2 }]);
  });

  it("a location alone is a message", async () => {
    const located = await postMessageWithDrawingRef(general.id, projectId, "", ref(), editor.client);
    expect(located).toMatchObject({ body: "", author: editor.id });
    expect((await listMessages(general.id, 200, viewer.client)).map((m) => m.id)).toContain(located.id);
  });

  it("a refused location leaves no message behind", async () => {
    const before = (await listMessages(general.id, 200, editor.client)).length;
    await expect(postMessageWithDrawingRef(general.id, projectId, "남의 도면", ref({ sheet_id: otherSheetId }), editor.client))
      .rejects.toThrow(/이 프로젝트의 도면이 아닙니다/);
    await expect(postMessageWithDrawingRef(general.id, projectId, "없는 쪽", ref({ page_index: 2 }), editor.client))
      .rejects.toThrow(/outside/);
    expect(await listMessages(general.id, 200, editor.client)).toHaveLength(before);
  });

  it("mentions reach the members and group members who read the channel, once", async () => {
    const group = (await createProjectGroup(editor.client, projectId, { name: "검토팀", color: "#0e9f6e" }))!;
    await addGroupMember(editor.client, group.id, reviewer.id, projectId);
    const inGeneral = await postMessage(general.id, projectId, `@[검토팀](${group.id}) @[리뷰어](${reviewer.id}) @[밖](${stranger.id})`, owner.client);
    const inSecret = await postMessage(secret.id, projectId, `@[뷰어](${viewer.id}) @[검토팀](${group.id})`, editor.client);
    const heard = async (person: MarkupPerson, messageId: string) =>
      ((await person.client.from("notifications").select("kind").eq("message_id", messageId)).data ?? []).length;
    expect([await heard(reviewer, inGeneral.id), await heard(stranger, inGeneral.id)]).toEqual([1, 0]);
    // Neither the viewer nor the group's reviewer is a member of the private channel.
    expect([await heard(viewer, inSecret.id), await heard(reviewer, inSecret.id)]).toEqual([0, 0]);
  });

  it("live project messages reach readers of the channel only", async () => {
    const seen: Record<string, string[]> = { viewer: [], stranger: [] };
    const stops = [
      subscribeProjectMessages(projectId, (row) => seen.viewer!.push(row.body), viewer.client),
      subscribeProjectMessages(projectId, (row) => seen.stranger!.push(row.body), stranger.client),
    ];
    try {
      const joined = (p: MarkupPerson) => p.client.getChannels().some((c) => c.state === "joined");
      while (!(joined(viewer) && joined(stranger))) await sleep(100);
      await postMessage(secret.id, projectId, "비공개", editor.client);
      await postMessage(general.id, projectId, "공개", editor.client);
      while (!seen.viewer!.includes("공개")) await sleep(100);
      await sleep(500);
      expect(seen).toEqual({ viewer: ["공개"], stranger: [] });
    } finally {
      stops.forEach((stop) => stop());
    }
  });

  it("a reaction and its removal reach the channel's other readers live", async () => {
    const message = await postMessage(general.id, projectId, "반응", editor.client);
    const heard = { editor: 0, stranger: 0 };
    const stops = [
      subscribeReactions(general.id, () => heard.editor++, editor.client),
      subscribeReactions(general.id, () => heard.stranger++, stranger.client),
    ];
    try {
      const joined = (p: MarkupPerson) => p.client.getChannels().some((c) => c.state === "joined");
      while (!(joined(editor) && joined(stranger))) await sleep(100);
      await addReaction(message.id, general.id, projectId, "👍", viewer.client);
      while (heard.editor < 1) await sleep(100);
      await removeReaction(message.id, "👍", viewer.id, viewer.client);
      while (heard.editor < 2) await sleep(100);
      await sleep(300);
      expect(heard).toEqual({ editor: 2, stranger: 0 });
    } finally {
      stops.forEach((stop) => stop());
    }
  });
});

describe("refusals", () => {
  type Answer = { error: { message: string } | null; data?: unknown };
  const cases: [string, () => PromiseLike<Answer>, RegExp][] = [
    ["a viewer creates a channel", () => viewer.client.from("channels").insert({ project_id: projectId, name: "x" }), /row-level security/],
    ["a name over 40 characters", () => editor.client.from("channels").insert({ project_id: projectId, name: "가".repeat(41) }), /check constraint/],
    ["the default channel archived", () => owner.client.from("channels").update({ archived_at: new Date().toISOString() }).eq("id", general.id), /기본 채널/],
    ["a channel renamed", () => owner.client.from("channels").update({ name: "y" }).eq("id", general.id), /permission denied/],
    ["a private channel read by a non-member", async () => {
      const { data } = await viewer.client.from("messages").select("id").eq("channel_id", secret.id);
      return { error: data && data.length === 0 ? { message: "nothing" } : null };
    }, /nothing/],
    ["a post into a private channel", () => viewer.client.from("messages").insert({ channel_id: secret.id, project_id: projectId, body: "x" }), /row-level security/],
    ["a forged author", () => viewer.client.from("messages").insert({ channel_id: general.id, body: "x", author: owner.id }), /permission denied/],
    ["a stranger posts", () => stranger.client.from("messages").insert({ channel_id: general.id, body: "x" }), /row-level security/],
    ["an empty body without a location", () => viewer.client.from("messages").insert({ channel_id: general.id, body: "" }), /a message needs a text or a drawing location/],
    ["a message edited", () => viewer.client.from("messages").update({ body: "y" }).eq("channel_id", general.id), /permission denied/],
    ["a message deleted", () => viewer.client.from("messages").delete().eq("channel_id", general.id), /permission denied/],
    ["a ref on another's message", async () => {
      const message = await postMessage(general.id, projectId, "x", editor.client);
      return viewer.client.from("message_drawing_refs").insert({ message_id: message.id, ...ref() });
    }, /row-level security/],
    ["a reaction in a private channel", async () => {
      const message = await postMessage(secret.id, projectId, "x", editor.client);
      return viewer.client.from("message_reactions").insert({ message_id: message.id, emoji: "👍" });
    }, /row-level security/],
    ["an eleventh emoji", async () => {
      const message = await postMessage(general.id, projectId, "x", editor.client);
      return viewer.client.from("message_reactions").insert({ message_id: message.id, emoji: "🤖" });
    }, /check constraint/],
    ["marking a private channel read", () => viewer.client.rpc("mark_channel_read", { p_channel: secret.id }), /channel not found/],
    ["a DM with oneself", () => editor.client.rpc("create_or_get_dm", { p_peer: editor.id, p_project: projectId }), /another active member/],
    ["a DM with a stranger", () => editor.client.rpc("create_or_get_dm", { p_peer: stranger.id, p_project: projectId }), /another active member/],
    ["a viewer manages groups", () => viewer.client.from("project_groups").insert({ project_id: projectId, name: "x" }), /row-level security/],
    ["a client writes a pin draft", () => editor.client.from("chat_pin_drafts").insert({ channel_id: general.id, body: "x" }), /permission denied/],
  ];
  it.each(cases)("%s", async (_name, attempt, message) => {
    const { error } = await attempt();
    expect(error?.message).toMatch(message);
  });

  it("reactions are once per person and emoji, races included", async () => {
    const message = await postMessage(general.id, projectId, "x", editor.client);
    await Promise.all([1, 2].map(() => addReaction(message.id, general.id, projectId, "🔥", viewer.client)));
    const { data } = await viewer.client.from("message_reactions").select("user_id,emoji,project_id").eq("message_id", message.id);
    expect(data).toEqual([{ user_id: viewer.id, emoji: "🔥", project_id: projectId }]);
  });

  it("pin drafts are sent once while open; expired ones are neither shown nor sent", async () => {
    const chain = await createSheet(owner, projectId);
    const insert = async (expires: string) => {
      const { data, error } = await service.from("chat_pin_drafts").insert({
        channel_id: general.id, project_id: projectId, chain_id: chain, sheet_id: chain, page_index: 0, pin_x: 1, pin_y: 1,
        body: "균열 위치", expires_at: expires,
      }).select("draft_id").single();
      if (error) throw new Error(error.message);
      return (data as { draft_id: string }).draft_id;
    };
    const open = await insert(new Date(Date.now() + 3_600_000).toISOString());
    const expired = await insert(new Date(Date.now() - 1000).toISOString());
    expect((await listPinDrafts(general.id, viewer.client)).map((d) => d.draft_id)).toEqual([open]);
    await postPinDraft(open, viewer.client);
    await expect(postPinDraft(open, viewer.client)).rejects.toThrow(/만료/);
    await expect(postPinDraft(expired, viewer.client)).rejects.toThrow(/not found|만료/);
    await expect(archiveChannel(secret.id, viewer.client)).resolves.toBeUndefined();
    await markChannelRead(general.id, viewer.client);
  });
});
