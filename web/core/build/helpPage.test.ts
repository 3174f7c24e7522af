import { describe, expect, it } from "vitest";
import help from "../../text/flat/core/help.json";
import { helpPageHtml, MANUAL_PATH } from "./helpPage";

describe("the help page", () => {
  it("links the manual under each language's heading and runs no script", () => {
    const html = helpPageHtml();
    for (const lang of ["ko", "en"] as const) {
      const section = new RegExp(`<section lang="${lang}">([\\s\\S]*?)</section>`).exec(html)?.[1] ?? "";
      expect(section).toContain(`<h1>${help[lang].help_nav}</h1>`);
      expect(section).toContain(`<a href="${MANUAL_PATH}">${help[lang].help_manual.replace(/&/g, "&amp;")}</a>`);
    }
    expect(html).not.toMatch(/<script/i);
  });
});
