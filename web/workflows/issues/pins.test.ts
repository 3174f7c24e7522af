import { describe, expect, it } from "vitest";
import { issuePinLabel } from "../status";
import { findIssuePin, issuesToPins } from "./pins";
import type { Issue } from "./types";

const issue = (id: string, number: number, stamp_id: string | null, status = "open") =>
  ({ id, number, stamp_id, status, page_index: 2, pin_x: 5, pin_y: 7 }) as Issue;

describe("issue pins", () => {
  const issues = [issue("a", 1, "s1"), issue("b", 2, "s2", "odd"), issue("c", 3, null)];

  it.each([
    ["a map", new Map([["s1", "AB"]])],
    ["a plain object", { s1: "AB" }],
  ])("take stamp codes from %s and fall back to the number", (_kind, codes) => {
    const pins = issuesToPins(issues, codes);
    expect(pins.map(issuePinLabel)).toEqual(["AB", "2", "3"]);
    expect(pins[1]).toEqual({ id: "b", number: 2, status: "open", pageIndex: 2, x: 5, y: 7 });
  });

  it("finds a pin only for a present id", () => {
    expect(findIssuePin(issues, "c")).toEqual({ id: "c", x: 5, y: 7, pageIndex: 2 });
    expect(findIssuePin(issues, "zz")).toBeNull();
    expect(findIssuePin(issues, null)).toBeNull();
  });
});
