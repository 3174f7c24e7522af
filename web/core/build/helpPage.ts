import type { Plugin } from "vite";
import help from "../../text/flat/core/help.json";

// The help menu opens "/help" of the site; the server answers it with this page, so it
// must stand on its own: no script, the main screens with their figures (rendered from the
// real screens by scripts/render-site-figures) and the manual, in both languages.
export const HELP_PAGE_FILE = "help.html";
export const MANUAL_PATH = "/norvane-manual.pdf";

/** The help topics in reading order; each has its figure at "/help-figs/<topic>.png". */
export const HELP_TOPICS = ["dashboard", "editor", "collab", "share", "rfi", "submittal", "external", "revision-compare"] as const;

type Texts = (typeof help)["ko"];
type TopicKey = `help_topic_${string}` & keyof Texts;

const escape = (text: string): string =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function section(lang: string, texts: Texts): string {
  return [
    `<section lang="${lang}">`,
    `<h1>${escape(texts.help_nav)}</h1>`,
    `<p>${escape(texts.help_intro)}</p>`,
    `<p><a href="${MANUAL_PATH}">${escape(texts.help_manual)}</a></p>`,
    ...HELP_TOPICS.map((topic) => {
      const key = `help_topic_${topic.replace("-", "_")}` as TopicKey;
      const title = escape(texts[key]);
      return [
        `<h2 id="${lang}-${topic}">${title}</h2>`,
        `<p>${escape(texts[`${key}_d` as TopicKey])}</p>`,
        `<img src="/help-figs/${topic}.png" alt="${title}" width="1280" height="800" loading="lazy">`,
      ].join("\n");
    }),
    "</section>",
  ].join("\n");
}

export function helpPageHtml(): string {
  return [
    "<!doctype html>",
    '<html lang="ko">',
    "<head>",
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
    `<title>${escape(help.ko.help_nav)} · ${escape(help.en.help_nav)}</title>`,
    "<style>body{font-family:system-ui,sans-serif;max-width:52rem;margin:3rem auto;padding:0 1rem;line-height:1.6}" +
      "h1{color:#0e9f6e;font-size:1.5rem}h2{font-size:1.15rem;margin-top:2rem}a{color:#0b7a55}" +
      "img{width:100%;height:auto;border:1px solid #d1d5db;border-radius:8px}section+section{margin-top:3rem}</style>",
    "</head>",
    "<body>",
    "<main>",
    section("ko", help.ko),
    section("en", help.en),
    "</main>",
    "</body>",
    "</html>",
    "",
  ].join("\n");
}

/** Writes the help page into the build at the site's root. */
export function helpPage(): Plugin {
  return {
    name: "norvane-help-page",
    apply: "build",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: HELP_PAGE_FILE, source: helpPageHtml() });
    },
  };
}
