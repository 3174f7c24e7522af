import { describe, expect, it } from "vitest";
import { opensApplication } from "./app-pages";

describe("navigations the offline application answers", () => {
  it.each([
    ["/", true],
    ["/projects/p1/sheets/s1", true],
    ["/share/abc", true],
    ["/helpdesk", true],
    ["/help", false],
    ["/help/", false],
    ["/norvane-manual.pdf", false],
    ["/sample.pdf", false],
  ])("%s → %s", (path, answered) => {
    expect(opensApplication(path)).toBe(answered);
  });
});
