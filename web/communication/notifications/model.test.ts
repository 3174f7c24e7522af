import { describe, expect, it } from "vitest";
import { EN_DICTIONARY, KO_DICTIONARY } from "../../text/dictionary";
import { formatTimeAgo } from "../time-ago";
import {
  EMPTY_TITLES, bellMark, messagePreview, notificationKind, notificationTarget, referenceLine, relativeTimeLabel, titleLine, withLiveRow,
  type NotificationRow, type TitleMaps,
} from "./model";

const ko = KO_DICTIONARY.notifications;

function row(fields: Partial<NotificationRow> = {}): NotificationRow {
  return {
    id: "n1", kind: "status", project_id: "p1", created_at: "2026-12-17T00:00:00Z", read_at: null,
    plan_sheet_id: null, sheet_id: null, issue_id: null, rfi_id: null, submittal_id: null, channel_id: null,
    message_id: null, plan_recipient_id: null, plan_subject: null, plan_body: null, ...fields,
  };
}

const titles: TitleMaps = {
  ...EMPTY_TITLES,
  issue: new Map([["i1", { number: 12, title: "균열", status: "open", chainId: "c1" }]]),
  sheet: new Map([["s1", { number: null, title: "A-101", status: "", chainId: "" }]]),
};

describe("notification rows", () => {
  it.each([
    ["an unknown kind with an issue", row({ kind: "weird", issue_id: "i1" }), "created", "검측 #12"],
    ["a deleted issue", row({ issue_id: "gone" }), "status", "검측 #?"],
    ["no target at all", row({ kind: null }), "created", "검측 #?"],
    ["an RFI not loaded", row({ kind: "answered", rfi_id: "r1" }), "answered", "정보요청 #?"],
    ["a channel mention", row({ kind: "mention", channel_id: "ch" }), "mention", "채팅 멘션"],
    ["a direct message", row({ kind: "dm", channel_id: "ch" }), "dm", "DM"],
    ["a sheet has no number", row({ kind: "sheet_version", sheet_id: "s1" }), "sheet_version", "도면"],
  ])("%s", (_name, r, kind, line) => {
    expect(notificationKind(r.kind)).toBe(kind);
    expect(referenceLine(r, titles, ko)).toBe(line);
  });

  it("names a direct message's sender and shows its start once loaded", () => {
    const dm = row({ kind: "dm", channel_id: "ch", message_id: "m1" });
    const loaded: TitleMaps = { ...titles, dm: new Map([["m1", { sender: "김 과장", text: messagePreview("내일  오전\n타설 확인") }]]) };
    expect([referenceLine(dm, loaded, ko), titleLine(dm, loaded)]).toEqual(["DM · 김 과장", "내일 오전 타설 확인"]);
    expect(messagePreview("가".repeat(61))).toBe(`${"가".repeat(60)}…`);
  });

  it("targets the first column that is set, with an issue's chain and a channel's message", () => {
    expect(notificationTarget(row({ plan_sheet_id: "s9", issue_id: "i1" }), titles)).toMatchObject({ kind: "sheet", entityId: "s9" });
    expect(notificationTarget(row({ issue_id: "i1" }), titles)).toMatchObject({ kind: "issue", chainId: "c1", messageId: null });
    expect(notificationTarget(row({ issue_id: "gone" }), titles)?.chainId).toBeNull();
    expect(notificationTarget(row({ channel_id: "ch", message_id: "m1" }), titles)).toMatchObject({ kind: "channel", messageId: "m1" });
    expect(notificationTarget(row(), titles)).toBeNull();
  });

  it.each([
    [12, true, 0, { kind: "count", text: "9+" }],
    [3, true, 5, { kind: "count", text: "3" }],
    [0, true, 2, { kind: "dot" }],
    [4, false, 1, { kind: "dot" }],
    [0, true, 0, null],
  ])("bell mark for %i to-dos (inbox %s) and %i unread", (todos, inbox, unread, mark) => {
    expect(bellMark(todos, inbox, unread)).toEqual(mark);
  });

  it("adds a live row once and counts it only while unread", () => {
    const first = withLiveRow([], 0, row({ id: "a" }));
    expect(first.unread).toBe(1);
    expect(withLiveRow(first.rows, first.unread, row({ id: "a" }))).toEqual(first);
    expect(withLiveRow(first.rows, 1, row({ id: "b", read_at: "2026-12-17T00:00:00Z" })).unread).toBe(1);
  });
});

describe("times", () => {
  const now = Date.parse("2026-12-17T12:00:00Z");
  it.each([
    [null, "방금"],
    ["not a time", "방금"],
    ["2026-12-17T12:00:30Z", "방금"],
    ["2026-12-17T11:59:01Z", "방금"],
    ["2026-12-17T11:55:00Z", "5분 전"],
    ["2026-12-17T10:00:01Z", "1시간 전"],
    ["2026-12-14T11:00:00Z", "3일 전"],
  ])("bell label of %s", (time, label) => {
    expect(relativeTimeLabel(time, ko.time, now)).toBe(label);
  });

  it("labels English units and the to-do count", () => {
    expect(relativeTimeLabel("2026-12-17T09:00:00Z", EN_DICTIONARY.notifications.time, now)).toBe("3h ago");
    expect([1, 2].map((n) => EN_DICTIONARY.notifications.todoTitle(n))).toEqual(["1 to-do", "2 to-dos"]);
    expect(ko.todoTitle(3)).toBe("해야 할 일 3건");
  });

  it.each([
    [undefined, "ko", ""],
    [now + 5_000, "ko", "방금 전"],
    [now - 59 * 60_000, "en", "59m ago"],
    [now - 6 * 86_400_000, "ko", "6일 전"],
  ])("formatTimeAgo(%s, %s)", (time, lang, text) => {
    expect(formatTimeAgo(time, now, lang)).toBe(text);
  });

  it("shows the local date after a week, not the UTC one", () => {
    // Local midnight plus a minute: west or east of Greenwich, the UTC date may be another day.
    const local = new Date(2026, 11, 1, 0, 1).getTime();
    expect(formatTimeAgo(local, local + 8 * 86_400_000, "en")).toBe("2026-12-01");
  });
});
