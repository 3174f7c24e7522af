import { readFileSync } from "node:fs";
import type { Plugin } from "vite";

// "/fonts/OFL.txt": the licence texts of the served fonts, taken from the fonts' own packages
// at build time (Pretendard from npm, the Nanum fonts from Debian's fonts-nanum).
const PRETENDARD = "node_modules/pretendard/dist/LICENSE.txt";
const NANUM_COPYRIGHT = "/usr/share/doc/fonts-nanum/copyright";

/** The OFL paragraph of a Debian copyright file, as plain text. */
export function debianLicenceText(copyright: string, licence = "OFL-1.1"): string {
  const start = copyright.indexOf(`License: ${licence}\n`);
  if (start < 0) throw new Error(`no ${licence} licence in the Debian copyright file`);
  const body: string[] = [];
  for (const row of copyright.slice(start).split("\n").slice(1)) {
    if (!row.startsWith(" ")) break;
    body.push(row === " ." ? "" : row.slice(1));
  }
  return body.join("\n").trim();
}

export function fontLicence(root: string): Plugin {
  return {
    name: "norvane-font-licence",
    apply: "build",
    generateBundle() {
      const text = [
        "Pretendard (/fonts/PretendardVariable.woff2)",
        "",
        readFileSync(`${root}/${PRETENDARD}`, "utf8").trim(),
        "",
        "----------------------------------------------------------------------",
        "",
        "NanumGothic, NanumGothicCoding, NanumMyeongjo (/fonts/Nanum*.ttf)",
        "",
        debianLicenceText(readFileSync(NANUM_COPYRIGHT, "utf8")),
        "",
      ].join("\n");
      this.emitFile({ type: "asset", fileName: "fonts/OFL.txt", source: text });
    },
  };
}
