import { describe, expect, it } from "vitest";
import { focusForTab, recordTarget, type ProjectFocus } from "./project-focus";

describe("project focus", () => {
  it("opens a record on its own tab", () => {
    expect([recordTarget("issue", "i1"), recordTarget("rfi", "r1"), recordTarget("submittal", "s1")]).toEqual([
      { tab: "issues", focus: { issueId: "i1" } },
      { tab: "rfi", focus: { rfiId: "r1" } },
      { tab: "submittal", focus: { submittalId: "s1" } },
    ]);
  });

  it.each<[string, ProjectFocus, Parameters<typeof focusForTab>[1], ProjectFocus]>([
    ["keeps the new tab's id", { issueId: "i1", rfiId: "r1" }, "issues", { issueId: "i1" }],
    ["drops every id on another tab", { rfiId: "r1", submittalId: "s1" }, "sheets", {}],
    ["drops an id of another record tab", { issueId: "i1" }, "rfi", {}],
  ])("%s", (_case, focus, tab, expected) => {
    expect(focusForTab(focus, tab)).toEqual(expected);
  });

  it("answers the same object when nothing changes, so a state update settles", () => {
    const focus = { submittalId: "s1" };
    expect(focusForTab(focus, "submittal")).toBe(focus);
  });
});
