// Replaces one public price mirror with the rows of a CSV (header row of column names) or
// JSON-lines file, in one transaction through psql. Rows are checked first: prices and numbers
// finite, `raw` a JSON object, URLs in `raw` http(s) only; one bad row loads nothing.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";

const COLUMNS: Record<string, Record<string, "text" | "number" | "integer" | "boolean" | "date" | "json">> = {
  material_catalog: {
    prdct_idnt_no: "text", prdct_clsfc_no: "text", dtl_prdct_nm: "text", contract_unit_price: "number", unit: "text",
    discipline: "text", corp_nm: "text", mas_yn: "text", excellent_yn: "text", contract_no: "text", supply_region: "text",
    dlvr_term_days: "integer", dlvr_place_nm: "text", delivery_cond: "text", reg_date: "date", raw: "json",
  },
  facility_price: {
    prdct_idnt_no: "text", prdct_clsfc_no: "text", prdct_nm: "text", price: "number", unit: "text", discipline: "text",
    price_kind: "text", supply_area: "text", vat_included: "boolean", standard_date: "date",
  },
  search_synonyms: { kw: "text", alias: "text" },
};

type Row = Record<string, unknown>;

function parseCsv(text: string): Row[] {
  const records: string[][] = [];
  let field = "";
  let record: string[] = [];
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (field += '"'), i++;
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") record.push(field), (field = "");
    else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") i++;
      record.push(field);
      if (record.some((f) => f !== "")) records.push(record);
      (record = []), (field = "");
    } else field += c;
  }
  record.push(field);
  if (record.some((f) => f !== "")) records.push(record);
  const [header, ...rows] = records;
  return rows.map((r) => Object.fromEntries((header ?? []).map((name, i) => [name.trim(), r[i] === "" ? null : r[i]])));
}

const isHttp = (value: string) => {
  try {
    return ["http:", "https:"].includes(new URL(value).protocol);
  } catch {
    return false;
  }
};

function literal(kind: string, value: unknown, where: string): string {
  if (value === null || value === undefined || value === "") return "null";
  const quote = (s: string) => `'${s.replace(/'/g, "''")}'`;
  switch (kind) {
    case "number":
    case "integer": {
      const n = typeof value === "number" ? value : Number(String(value).replace(/,/g, ""));
      if (!Number.isFinite(n) || (kind === "integer" && !Number.isInteger(n))) throw new Error(`${where}: not a finite ${kind}: ${String(value)}`);
      return String(n);
    }
    case "boolean": {
      const b = typeof value === "boolean" ? value : ({ true: true, false: false, y: true, n: false } as Record<string, boolean>)[String(value).toLowerCase()];
      if (b === undefined) throw new Error(`${where}: not a boolean: ${String(value)}`);
      return String(b);
    }
    case "date":
      if (!/^\d{4}-\d{2}-\d{2}$/.test(String(value))) throw new Error(`${where}: not a YYYY-MM-DD date: ${String(value)}`);
      return quote(String(value));
    case "json": {
      const raw = typeof value === "string" ? JSON.parse(value) : value;
      if (!raw || typeof raw !== "object" || Array.isArray(raw)) throw new Error(`${where}: raw is not a JSON object`);
      for (const [key, v] of Object.entries(raw)) {
        if (/url/i.test(key) && typeof v === "string" && v.trim() && !isHttp(v.trim())) throw new Error(`${where}: ${key} is not an http(s) URL`);
      }
      return `${quote(JSON.stringify(raw))}::jsonb`;
    }
    default:
      return quote(String(value));
  }
}

const [table, file] = process.argv.slice(2);
const columns = table ? COLUMNS[table] : undefined;
const url = process.env.NORVANE_DATABASE_URL;
if (!columns || !file || !url) {
  console.error("usage: NORVANE_DATABASE_URL=… scripts/load-price-mirror <material_catalog|facility_price|search_synonyms> <file.csv|file.jsonl>");
  process.exit(2);
}
const text = readFileSync(file, "utf8");
const rows = /\.jsonl?$/i.test(file) ? text.split("\n").filter((l) => l.trim()).map((l) => JSON.parse(l) as Row) : parseCsv(text);
const names = Object.keys(columns);
const values = rows.map((row, i) => {
  const unknown = Object.keys(row).filter((k) => !(k in columns));
  if (unknown.length) throw new Error(`row ${i + 1}: unknown columns ${unknown.join(", ")}`);
  return `(${names.map((n) => (n === "raw" && (row[n] ?? null) === null ? "'{}'::jsonb" : literal(columns[n]!, row[n], `row ${i + 1} ${n}`))).join(", ")})`;
});
const sql = [
  "begin;",
  `delete from public.${table};`,
  ...Array.from({ length: Math.ceil(values.length / 500) }, (_, k) => `insert into public.${table} (${names.join(", ")}) values\n${values.slice(k * 500, k * 500 + 500).join(",\n")};`),
  "commit;",
].join("\n");
const PG_PSQL = "/usr/lib/postgresql/15/bin/psql";
const psql = spawnSync(existsSync(PG_PSQL) ? PG_PSQL : "psql", [url, "-v", "ON_ERROR_STOP=1", "-q"], { input: sql, stdio: ["pipe", "inherit", "inherit"] });
if (psql.status !== 0) process.exit(psql.status ?? 1);
console.log(`${table}: ${rows.length} rows loaded`);
