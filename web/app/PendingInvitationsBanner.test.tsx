import { describe, expect, it } from "vitest";
import { translatorFor } from "../text/translator";
import { invitationText } from "./PendingInvitationsBanner";

const invitation = { id: "i1", project_id: "p1", project_name: "한빛 타워", role: "editor", expires_at: "2027-01-01T00:00:00Z" };

describe("an invitation's row", () => {
  it.each([
    ["ko", "alice", "alice님이 한빛 타워 프로젝트에 편집자 역할로 초대했습니다"],
    ["en", "alice", "alice invited you to 한빛 타워 as Editor"],
    ["ko", "", "한빛 타워 프로젝트에 편집자 역할로 초대받았습니다"],
    ["en", "", "You are invited to 한빛 타워 as Editor"],
  ] as const)("in %s, with sender %j, names the project, the sender and the role", (lang, inviter, text) => {
    expect(invitationText(translatorFor(lang), lang, { ...invitation, inviter_name: inviter })).toBe(text);
  });
});
