import { describe, expect, it } from "vitest";
import { dictionaryFor } from "../../text/dictionary";
import { activityText, activityTime } from "./activity-text";
import { personName } from "./people";
import type { IssueActivity } from "./types";

describe("names and activity lines", () => {
  const book = { members: [{ id: "member-1", name: "Kim" }], meId: "me-0000001", meLabel: "나", externalLabel: "외부" };

  it.each([
    [null, "외부"],
    ["me-0000001", "나"],
    ["member-1", "Kim"],
    ["0123456789abcdef", "01234567"],
  ])("%j is shown as %j", (id, shown) => {
    expect(personName(id, book)).toBe(shown);
  });

  const line = (kind: string, from_val: string | null, to_val: string | null) =>
    activityText({ kind, from_val, to_val } as IssueActivity, dictionaryFor("ko").issues);
  it.each([
    ["created", null, null, "검측 항목 생성"],
    ["status", "open", "inProgress", "상태 변경: 검측요청 → 시정조치"],
    ["assignee", null, "u", "담당자 변경"],
    ["assignee", "u", null, "담당자 해제"],
    ["due", null, "2025-03-05", "기한 변경"],
    ["recheckFail", "ready", "2", "재검측 불합격 (2회차)"],
    ["recheckFail", "ready", "x", "재검측 불합격 (0회차)"],
    ["reopened", "closed", "open", "재오픈"],
    ["merged", null, null, "merged"],
  ])("%s %j → %j reads %j", (kind, from, to, text) => {
    expect(line(kind, from, to)).toBe(text);
  });

  it("shows the time as its first 16 characters with a space", () => {
    expect(activityTime("2025-03-05T14:20:31.123Z")).toBe("2025-03-05 14:20");
  });
});
