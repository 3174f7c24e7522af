import { describe, expect, it } from "vitest";
import { countText, translatorFor } from "./translator";

describe("countText", () => {
  it.each([
    ["en", 1, "1 round"],
    ["en", 0, "0 rounds"],
    ["en", 1200, "1,200 rounds"],
    ["ko", 1, "회차 1개"],
  ] as const)("%s %i reads %j", (lang, n, shown) => {
    expect(countText(translatorFor(lang), lang, "fsv_home_count", n)).toBe(shown);
  });
});
