import { describe, expect, it } from "vitest";
import { groupsWithPrevious, parsePinPrefix, unreadBadge, unreadCounts } from "./model";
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
