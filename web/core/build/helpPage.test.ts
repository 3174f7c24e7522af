import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import help from "../../text/flat/core/help.json";
import { HELP_TOPICS, helpPageHtml, MANUAL_PATH } from "./helpPage";

const PUBLIC = resolve(import.meta.dirname, "../../../resources/public");

describe("the help page", () => {
  it("links the manual and shows every topic with its figure under each language's heading, and runs no script", () => {
    const html = helpPageHtml();
    for (const lang of ["ko", "en"] as const) {
      const section = new RegExp(`<section lang="${lang}">([\\s\\S]*?)</section>`).exec(html)?.[1] ?? "";
      expect(section).toContain(`<h1>${help[lang].help_nav}</h1>`);
      expect(section).toContain(`<a href="${MANUAL_PATH}">${help[lang].help_manual.replace(/&/g, "&amp;")}</a>`);
      const headings = [...section.matchAll(/<h2 id="[^"]+">([^<]+)<\/h2>/g)].map((m) => m[1]);
      expect(headings).toEqual(HELP_TOPICS.map((topic) => help[lang][`help_topic_${topic.replace("-", "_")}` as keyof (typeof help)["ko"]]));
    }
    const figures = [...html.matchAll(/<img src="([^"]+)"/g)].map((m) => m[1]!);
    expect(figures).toHaveLength(HELP_TOPICS.length * 2);
    for (const figure of new Set(figures)) expect(existsSync(PUBLIC + figure), figure).toBe(true);
    expect(html).not.toMatch(/<script/i);
  });
});
