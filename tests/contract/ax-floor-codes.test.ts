// One golden table of floor texts holds the web application's parser and the AI proxy's to the same rules.
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, it } from "vitest";
import { parseFloorCodes } from "../../web/projects/floors";

it("parses every floor text of the shared table as the proxy does", async () => {
  const table = JSON.parse(await readFile(join(__dirname, "../../server/ax/testdata/floor_codes.json"), "utf8")) as { cases: [string, string[]][] };
  for (const [text, codes] of table.cases) expect([text, parseFloorCodes(text)]).toEqual([text, codes]);
});
