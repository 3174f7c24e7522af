import { describe, expect, it } from "vitest";
import { changeOrderActions, presetLinkLabel } from "./actions";

describe("change-order buttons", () => {
  it.each([
    ["draft", true, ["submit"]],
    ["open", true, ["approve", "reject"]],
    ["approved", true, ["close"]],
    ["rejected", true, ["reopen"]],
    ["closed", true, []],
    ["void", true, []],
    ["open", false, []],
  ] as const)("%s (manager %s)", (status, canManage, actions) => {
    expect(changeOrderActions(status, canManage)).toEqual(actions);
  });
  it("labels a preset link by its own label, else by type and short id", () => {
    expect(presetLinkLabel({ id: "0123456789abcdef", label: "#12" }, "제출물")).toBe("#12");
    expect(presetLinkLabel({ id: "0123456789abcdef" }, "제출물")).toBe("제출물 #01234567");
  });
});
