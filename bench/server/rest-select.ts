// Requests per second of a 100-row table read through norvane-server (HTTP, auth, the caller's
// transaction, the REST pipeline) against pgbench running SQL on the same cluster: the caller's
// transaction statement by statement, and the bare statement alone (the target, >= 0.6). The
// server sends its transaction in one round trip: begin, role and claims, the prepared statement
// and commit go out together.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { startServerWithFixture } from "../../tests/contract/rest-fixture";

const seconds = Number(process.env.BENCH_SECONDS ?? 5);
const concurrency = Number(process.env.BENCH_CONCURRENCY ?? 16);
const threads = 4;

const fixture = `
create table public.bench_rows (id int primary key, code text not null, name text not null, qty int, price numeric(12,2),
  created_at timestamptz not null default '2026-01-01');
insert into public.bench_rows select i, 'M-' || i, 'material ' || i, i % 17, i * 1.5 from generate_series(1, 500) i;
grant select on public.bench_rows to anon;
`;

// What the server sends per request for GET /rest/v1/bench_rows?select=*&limit=100: the
// caller's transaction (role and claims) around the statement the pipeline renders.
const statement =
  'SELECT NULL::bigint AS total, pg_catalog.count(*) AS page_total, COALESCE(json_agg("pgrst_r"), \'[]\'::json)::text AS body ' +
  'FROM (SELECT "t0".* FROM "public"."bench_rows" AS "t0" LIMIT 100) AS "pgrst_r";';
const transaction = [
  "begin;",
  "set local role anon;",
  "select set_config('request.jwt.claims', '{\"role\":\"anon\"}', true), set_config('request.jwt.claim.sub', '', true), " +
    "set_config('request.jwt.claim.role', 'anon', true);",
  statement,
  "commit;",
].join("\n");

// Asynchronous: the server's request log must keep draining into the harness meanwhile.
const run = promisify(execFile);

// wrk drives the server as pgbench drives the database: C clients, same concurrency.
async function serverRate(apiUrl: string, key: string): Promise<number> {
  const url = new URL("/rest/v1/bench_rows?select=*&limit=100", apiUrl).toString();
  const { stdout: out } = await run(
    "wrk",
    ["-t", String(threads), "-c", String(concurrency), "-d", `${seconds}s`, "-H", `apikey: ${key}`,
      "-H", `Authorization: Bearer ${key}`, url],
    { encoding: "utf8" },
  );
  if (/Non-2xx/.test(out)) throw new Error(`the server refused requests:\n${out}`);
  const match = out.match(/Requests\/sec:\s+([\d.]+)/);
  if (!match) throw new Error(`wrk printed:\n${out}`);
  return Number(match[1]);
}

async function pgbenchRate(dataDir: string, sql: string): Promise<number> {
  const script = join(dataDir, "bench.sql");
  writeFileSync(script, sql + "\n");
  const { stdout: out } = await run(
    "/usr/lib/postgresql/15/bin/pgbench",
    ["-n", "-M", "extended", "-c", String(concurrency), "-j", String(threads), "-T", String(seconds), "-f", script,
      "-h", join(dataDir, "run"), "-U", "norvane", "postgres"],
    { encoding: "utf8" },
  );
  const match = out.match(/tps = ([\d.]+)/);
  if (!match) throw new Error(`pgbench printed:\n${out}`);
  return Number(match[1]);
}

const server = await startServerWithFixture(fixture);
try {
  const viaServer = await serverRate(server.apiUrl, server.publishableKey);
  const sameSql = await pgbenchRate(server.dataDir, transaction);
  const bare = await pgbenchRate(server.dataDir, statement);
  console.log(
    `rest select 100 rows: server ${viaServer.toFixed(0)} req/s; pgbench ${sameSql.toFixed(0)} tx/s with the same ` +
      `transaction, ${bare.toFixed(0)} tx/s for the bare statement`,
  );
  console.log(`ratio server/pgbench (same SQL): ${(viaServer / sameSql).toFixed(2)}`);
  console.log(`ratio server/pgbench (bare statement): ${(viaServer / bare).toFixed(2)} (target >= 0.60)`);
} finally {
  await server.stop();
}
