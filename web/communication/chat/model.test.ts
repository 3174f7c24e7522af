import { describe, expect, it } from "vitest";
import {
  channelMembers, dayLabel, dmCandidates, groupsWithPrevious, newMessagesIndex, outgoingMessage, parsePinPrefix, reactionPills,
  unreadBadge, unreadCounts, type ChatMember,
} from "./model";
import type { ChatMessage } from "./service";

const SHEET = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("drawing-pin prefix", () => {
  it.each([
    [`[pin:${SHEET.toUpperCase()},2,0.5,-3.25] 여기 균열`, { sheetId: SHEET, page: 2, x: 0.5, y: -3.25, annId: null, rest: "여기 균열" }],
    [`[PIN:${SHEET},0,1,2,ann_1.a:b-c]`, { sheetId: SHEET, page: 0, x: 1, y: 2, annId: "ann_1.a:b-c", rest: "" }],
  ])("reads %s", (body, parsed) => {
    expect(parsePinPrefix(body)).toEqual(parsed);
  });

  it.each([
    [`[pin:${SHEET},-1,1,2] negative page`],
    [`[pin:${SHEET},0,x,2] not a number`],
    [` [pin:${SHEET},0,1,2] not at the start`],
    [`[pin:${SHEET},0,1,2,_bad] markup id must start with a letter or digit`],
    [`[pin:${SHEET},0,1,2,${"a".repeat(129)}]`],
  ])("leaves %s as plain text", (body) => {
    expect(parsePinPrefix(body)).toBeNull();
  });
});

function message(author: string, at: string, channel = "c1"): ChatMessage {
  return { id: at, channel_id: channel, project_id: "p", body: "x", author, created_at: at, edited_at: null, deleted_at: null };
}

describe("unread counts", () => {
  it("count others' messages newer than the last read, none in the open channel", () => {
    const recent = [
      message("kim", "2026-12-17T01:00:00Z"),
      message("kim", "2026-12-17T03:00:00Z"),
      message("me", "2026-12-17T04:00:00Z"),
      message("kim", "2026-12-17T02:00:00Z", "c2"),
      message("kim", "2026-12-17T02:00:00Z", "c3"),
    ];
    const reads = new Map([["c1", "2026-12-17T02:00:00Z"], ["c2", null]]);
    expect(Object.fromEntries(unreadCounts(recent, reads, "me", "c3"))).toEqual({ c1: 1, c2: 1 });
    expect([99, 100].map(unreadBadge)).toEqual(["99", "99+"]);
  });
});

describe("message grouping", () => {
  const first = message("kim", "2026-12-17T05:00:00Z");
  it.each([
    ["5 minutes later", message("kim", "2026-12-17T05:05:00Z"), true],
    ["6 minutes later", message("kim", "2026-12-17T05:06:00Z"), false],
    ["another author", message("lee", "2026-12-17T05:01:00Z"), false],
  ])("%s", (_name, next, grouped) => {
    expect(groupsWithPrevious(first, next)).toBe(grouped);
  });

  it("starts a new group at local midnight", () => {
    const before = new Date(2026, 11, 17, 23, 58).toISOString();
    const after = new Date(2026, 11, 18, 0, 1).toISOString();
    expect(groupsWithPrevious(message("kim", before), message("kim", after))).toBe(false);
  });
});

describe("what a send posts", () => {
  const pending = { projectId: "p", chainId: "chain", sheetId: SHEET, page: 1, x: 10, y: 20, sheetName: "A-101" };
  it("posts a captured location with its chain, ahead of any typed prefix", () => {
    expect(outgoingMessage(`[pin:${SHEET},0,1,2] 여기`, pending)).toEqual({
      kind: "ref",
      body: `[pin:${SHEET},0,1,2] 여기`,
      ref: { chain_id: "chain", sheet_id: SHEET, page_index: 1, pin_x: 10, pin_y: 20 },
    });
  });
  it("turns a typed prefix into a location and posts the rest", () => {
    expect(outgoingMessage(`[pin:${SHEET},2,-1.5,3,ann-7] 균열 확인`, null)).toEqual({
      kind: "ref",
      body: "균열 확인",
      ref: { chain_id: SHEET, sheet_id: SHEET, page_index: 2, pin_x: -1.5, pin_y: 3, ann_id: "ann-7" },
    });
  });
  it("sends a malformed prefix as plain text, prefix included", () => {
    const body = `[pin:${SHEET},-1,1,2] 음수 쪽`;
    expect(outgoingMessage(body, null)).toEqual({ kind: "plain", body });
  });
});

describe("message list marks", () => {
  const msgs = [message("me", "2026-12-17T01:00:00Z"), message("me", "2026-12-17T03:00:00Z"), message("kim", "2026-12-17T04:00:00Z")];
  it("puts the new-messages divider before the first newer message by someone else", () => {
    expect(newMessagesIndex(msgs, "2026-12-17T02:00:00Z", "me")).toBe(2);
    expect(newMessagesIndex(msgs, null, "me")).toBe(-1);
  });

  it("names days by the local calendar", () => {
    const now = new Date(2026, 11, 17, 8, 30);
    const texts = { today: "오늘", yesterday: "어제" };
    expect(dayLabel(new Date(2026, 11, 17, 0, 5).toISOString(), now, "ko", texts)).toBe("오늘");
    expect(dayLabel(new Date(2026, 11, 16, 23, 55).toISOString(), now, "ko", texts)).toBe("어제");
    expect(dayLabel(new Date(2026, 10, 3, 12).toISOString(), now, "ko", texts)).toBe("11월 3일");
    expect(dayLabel(new Date(2026, 10, 3, 12).toISOString(), now, "en", texts)).toBe("Nov 3");
  });

  it("orders reaction pills as offered and marks the user's own", () => {
    const rows = [
      { message_id: "m", user_id: "kim", emoji: "🔥" },
      { message_id: "m", user_id: "me", emoji: "👍" },
      { message_id: "m", user_id: "kim", emoji: "👍" },
      { message_id: "other", user_id: "me", emoji: "🎉" },
    ];
    expect(reactionPills(rows, "m", "me")).toEqual([
      { emoji: "👍", count: 2, mine: true },
      { emoji: "🔥", count: 1, mine: false },
    ]);
  });
});

describe("who a channel shows", () => {
  const members: ChatMember[] = [
    { id: "me", name: "나", role: "owner" },
    { id: "kim", name: "Kim", role: "editor", status: "active" },
    { id: "lee", name: "Lee", role: "viewer", status: "invited" },
    { id: "ahn", name: "Ahn", role: "reviewer" },
  ];
  it("shows every active member in public channels and only listed ones elsewhere", () => {
    const ids = (list: ChatMember[]) => list.map((m) => m.id);
    expect(ids(channelMembers({ kind: "public", is_dm: false }, members, []))).toEqual(["me", "kim", "ahn"]);
    expect(ids(channelMembers({ kind: "private", is_dm: false }, members, ["kim", "lee"]))).toEqual(["kim"]);
    expect(ids(channelMembers({ kind: "public", is_dm: true }, members, ["me", "ahn"]))).toEqual(["me", "ahn"]);
  });
  it("offers other active members for a DM, by name", () => {
    expect(dmCandidates(members, "me", "").map((m) => m.id)).toEqual(["ahn", "kim"]);
    expect(dmCandidates(members, "me", " KI").map((m) => m.id)).toEqual(["kim"]);
  });
});
