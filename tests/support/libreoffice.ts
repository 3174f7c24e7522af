import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

export interface SheetCell {
  /** "float", "string", … as LibreOffice typed the cell; "" for an empty one. */
  type: string;
  text: string;
  formula?: string;
}

const XML_ENTITIES: Record<string, string> = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'" };
const unescape = (text: string) => text.replace(/&(amp|lt|gt|quot|apos);/g, (entity) => XML_ENTITIES[entity]!);

function cellsOf(row: string): SheetCell[] {
  const cells: SheetCell[] = [];
  const cell = /<table:(?:covered-)?table-cell([^>]*?)(\/>|>([\s\S]*?)<\/table:(?:covered-)?table-cell>)/g;
  for (const [, attributes = "", , body = ""] of row.matchAll(cell)) {
    const attribute = (name: string) => new RegExp(`${name}="([^"]*)"`).exec(attributes)?.[1];
    const text = [...body.matchAll(/<text:p>([\s\S]*?)<\/text:p>/g)].map(([, p]) => unescape(p!.replace(/<[^>]+>/g, ""))).join("\n");
    const formula = attribute("table:formula");
    const one: SheetCell = { type: attribute("office:value-type") ?? "", text, ...(formula ? { formula: unescape(formula) } : {}) };
    for (let n = Number(attribute("table:number-columns-repeated") ?? 1); n > 0; n--) cells.push(one);
  }
  // Trailing empty cells are LibreOffice's padding, not the file's.
  while (cells.length && cells.at(-1)!.type === "" && cells.at(-1)!.text === "") cells.pop();
  return cells;
}

const CSV_UTF8_FILTER = "Text - txt - csv (StarCalc):44,34,76";

/** Converts a file with LibreOffice, headless, in a fresh profile; gives the converted bytes. */
export async function convertWithLibreOffice(inputPath: string, toFormat: string, inFilter?: string): Promise<Buffer> {
  const work = mkdtempSync(join(tmpdir(), "nv-office-"));
  try {
    await new Promise<void>((done, fail) =>
      execFile(
        "soffice",
        [`-env:UserInstallation=file://${work}/profile`, "--headless", ...(inFilter ? [`--infilter=${inFilter}`] : []), "--convert-to", toFormat, "--outdir", work, inputPath],
        { timeout: 120_000 },
        (error, _stdout, stderr) => (error ? fail(new Error(stderr || error.message)) : done()),
      ),
    );
    return readFileSync(join(work, `${basename(inputPath).replace(/\.[^.]*$/, "")}.${toFormat}`));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * Opens a UTF-8 CSV file with LibreOffice Calc, headless, and gives its first sheet's rows as
 * Calc typed them. Only the character set is named: Calc's import from the command line
 * otherwise reads Windows-1252, byte-order mark or not; separators and cell types stay Calc's own.
 */
export async function openCsvInCalc(csvPath: string): Promise<SheetCell[][]> {
  const xml = (await convertWithLibreOffice(csvPath, "fods", CSV_UTF8_FILTER)).toString("utf8");
  const table = /<table:table [\s\S]*?<\/table:table>/.exec(xml)?.[0] ?? "";
  return [...table.matchAll(/<table:table-row[^>]*>([\s\S]*?)<\/table:table-row>/g)].map(([, row]) => cellsOf(row!));
}

/** A UTF-8 CSV file made into an XLSX workbook by LibreOffice Calc. */
export function xlsxFromCsv(csvPath: string): Promise<Buffer> {
  return convertWithLibreOffice(csvPath, "xlsx", CSV_UTF8_FILTER);
}
