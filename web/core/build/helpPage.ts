import type { Plugin } from "vite";
import help from "../../text/flat/core/help.json";

// The help menu opens "/help" of the site; the server answers it with this page, so it
// must stand on its own: no script, the site's manual linked in both languages.
export const HELP_PAGE_FILE = "help.html";
export const MANUAL_PATH = "/norvane-manual.pdf";

type Texts = (typeof help)["ko"];

const escape = (text: string): string =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function section(lang: string, texts: Texts): string {
  return [
    `<section lang="${lang}">`,
    `<h1>${escape(texts.help_nav)}</h1>`,
    `<p><a href="${MANUAL_PATH}">${escape(texts.help_manual)}</a></p>`,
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
    "<style>body{font-family:system-ui,sans-serif;max-width:40rem;margin:3rem auto;padding:0 1rem;line-height:1.6}" +
      "h1{color:#0e9f6e;font-size:1.5rem}a{color:#0b7a55}section+section{margin-top:2.5rem}</style>",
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
