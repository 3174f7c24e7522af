import { describe, expect, it } from "vitest";
import { AVATAR_PALETTE, avatarColor } from "./avatar-color";
import { hasProjectPermission, PROJECT_ROLES, projectRoleDescription, projectRoleLabel } from "./project-roles";

describe("project permission matrix", () => {
  // Rows: permission, then owner, editor, reviewer, viewer.
  const matrix: [string, boolean, boolean, boolean, boolean][] = [
    ["manageMembers", true, false, false, false],
    ["deleteProject", true, false, false, false],
    ["editSettings", true, false, false, false],
    ["uploadSheets", true, true, false, false],
    ["editMarkup", true, true, true, false],
    ["comment", true, true, true, false],
    ["view", true, true, true, true],
    ["uploadDocuments", true, true, true, false],
    ["launchRockets", false, false, false, false],
    ["toString", false, false, false, false],
  ];
  it.each(matrix)("%s", (permission, ...expected) => {
    expect(PROJECT_ROLES.map((role) => hasProjectPermission(role, permission))).toEqual(expected);
  });

  it("allows nothing to an unknown role", () => {
    expect(hasProjectPermission("guest", "view")).toBe(false);
    expect(hasProjectPermission(null, "view")).toBe(false);
  });
});

describe("role labels", () => {
  it.each([
    ["editor", "en", "Editor"],
    ["editor", "ko", "편집자"],
    ["editor", "fr", "편집자"],
    ["guest", "ko", "guest"],
  ])("%s in %s", (role, lang, label) => {
    expect(projectRoleLabel(role, lang)).toBe(label);
  });

  it("describes known roles only", () => {
    expect(projectRoleDescription("viewer", "en")).toBe("View & download only");
    expect(projectRoleDescription("guest", "en")).toBe("");
  });
});

describe("avatarColor", () => {
  // Reference arithmetic with exact integers, reduced to 32 bits at each step.
  function reference(text: string): string {
    let h = 0n;
    for (let i = 0; i < text.length; i++) h = (h * 31n + BigInt(text.charCodeAt(i))) % 2n ** 32n;
    return AVATAR_PALETTE[Number(h % 8n)] ?? "";
  }

  it.each(["", "abc", "u_me", "3f2b8c1e-9d4a-4c6b-8e2f-1a2b3c4d5e6f", "김하늘", "a".repeat(200)])("%s", (text) => {
    expect(avatarColor(text)).toBe(reference(text));
  });

  it("gives the first colour for the empty text and a known colour for a short one", () => {
    expect(avatarColor("")).toBe("#0e9f6e");
    expect(avatarColor("abc")).toBe("#6e56cf");
  });
});
