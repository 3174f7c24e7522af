import { describe, expect, it } from "vitest";
import { testMarkup } from "../../markups/testMarkup";
import { mergeMarkupOverlay } from "./mergeMarkupOverlay";
import { canUseTool } from "./toolPermission";

const at = (minute: number) => new Date(Date.UTC(2026, 0, 1, 0, minute));

describe("mergeMarkupOverlay", () => {
  const mine = testMarkup({ id: "mine", author: "me", createdAt: at(1) });
  const theirs = testMarkup({ id: "theirs", author: "them", label: "local", createdAt: at(2) });
  const edited = testMarkup({ id: "edited", author: "them", label: "my edit", createdAt: at(3) });
  const agent = testMarkup({ id: "mine", label: "agent copy", createdAt: at(0) });
  const base = { annotations: [edited, theirs, mine], agentOverlay: [agent], ownerEditedIds: new Set(["edited"]), currentUserId: "me" };

  it("drops another author's local copy unless the owner edited it, in paint order", () => {
    const overlay = [testMarkup({ id: "edited", author: "them", label: "remote", createdAt: at(3) })];
    const shown = mergeMarkupOverlay({ ...base, overlay, dropForeign: true });
    expect(shown.map((m) => [m.id, m.label])).toEqual([["mine", undefined], ["edited", "my edit"]]);
  });

  it("lets the overlay replace local copies and keeps local markups without dropping", () => {
    const overlay = [testMarkup({ id: "theirs", author: "them", label: "remote", createdAt: at(2) })];
    const shown = mergeMarkupOverlay({ ...base, overlay, dropForeign: false });
    expect(shown.map((m) => [m.id, m.label])).toEqual([["mine", undefined], ["theirs", "remote"], ["edited", "my edit"]]);
  });
});

describe("canUseTool", () => {
  it.each([
    ["calibrate", { canEdit: false, canComment: true }, false],
    ["calibrate", { canEdit: true, canComment: false }, true],
    ["markup-rect", { canEdit: false, canComment: true }, true],
    ["markup-rect", { canEdit: true, canComment: false }, false],
  ])("%s with %o", (tool, permission, allowed) => {
    expect(canUseTool(tool, permission)).toBe(allowed);
  });
});
