// REST read latency while a crowd guesses passwords: the p95 of a table read with nobody
// signing in, then during a 240-way flood of wrong passwords, in the same run (target <= 3x).
// The senders run in a process of their own, once on any core and once kept to two cores, so
// the output tells the server's share of the rise from the senders' own use of this machine.
// The flood comes from many loopback addresses as a botnet's would, and the abuse limits are
// off, so every guess reaches the password check.
import { execFile } from "node:child_process";
import { availableParallelism } from "node:os";
import { resolve } from "node:path";
import { startServer } from "../../tests/contract/harness";

const seconds = Number(process.env.BENCH_SECONDS ?? 5);
const flooders = Number(process.env.BENCH_FLOODERS ?? 240);
const readers = 4;

const server = await startServer({
  env: { NORVANE_AUTH_SIGNIN_FAILURES_PER_ADDRESS: "0", NORVANE_AUTH_SIGNIN_FAILURES_PER_EMAIL: "0" },
});

function p95(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]!;
}

// Each reader reads the caller's projects through REST, one request at a time.
async function readLatencies(until: number): Promise<number[]> {
  const url = `${server.apiUrl}/rest/v1/projects?select=id,name&limit=10`;
  const headers = { apikey: server.publishableKey, authorization: `Bearer ${token}` };
  const samples: number[] = [];
  await Promise.all(
    Array.from({ length: readers }, async () => {
      while (Date.now() < until) {
        const start = performance.now();
        const response = await fetch(url, { headers });
        await response.arrayBuffer();
        if (response.status !== 200) throw new Error(`the read answered ${response.status}`);
        samples.push(performance.now() - start);
      }
    }),
  );
  return samples;
}

const SENDERS = resolve(import.meta.dirname, "login-flood-senders.ts");
// The cores the confined senders may use: two, the last of the machine's.
const cores = availableParallelism();
const CONFINED = cores > 4 ? `${cores - 2}-${cores - 1}` : null;

interface Sent {
  attempts: number;
  statuses: Record<string, number>;
}

/** Runs the senders against `target` in their own process from `from` to `until` (confined to CONFINED when asked). */
function flood(target: string, from: number, until: number, confined: boolean): Promise<Sent> {
  const args = ["tsx", SENDERS, server.apiUrl, server.publishableKey, target, String(flooders), String(from), String(until)];
  const [command, argv] = confined && CONFINED ? ["taskset", ["-c", CONFINED, "npx", ...args]] : ["npx", args];
  return new Promise((done, fail) => {
    execFile(command, argv as string[], (error, stdout) => (error ? fail(error) : done(JSON.parse(stdout) as Sent)));
  });
}

const email = `bench-${Date.now()}@example.com`;
const client = server.client();
const { data, error } = await client.auth.signUp({ email, password: "pass-word-1" });
if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
const token = data.session.access_token;

interface Flood {
  p95: number;
  rate: number;
  statuses: Record<string, number>;
}

// Reads during a flood of `seconds`, which begins once the senders' process has had time to start.
// Each flood guesses the password of an account of its own, so each meets the sign-in limits fresh.
async function duringFlood(confined: boolean): Promise<Flood> {
  const target = `bench-target-${confined ? "confined" : "free"}-${Date.now()}@example.com`;
  const { error } = await server.client().auth.signUp({ email: target, password: "pass-word-1" });
  if (error) throw new Error(`sign-up failed: ${error.message}`);
  const from = Date.now() + 3000;
  const until = from + seconds * 1000;
  const sent = flood(target, from, until, confined);
  await new Promise((r) => setTimeout(r, from - Date.now()));
  const samples = await readLatencies(until);
  const { attempts, statuses } = await sent;
  return { p95: p95(samples), rate: attempts / seconds, statuses };
}

try {
  await readLatencies(Date.now() + 1000); // warm the pool
  const quiet = p95(await readLatencies(Date.now() + seconds * 1000));
  const free = await duringFlood(false);
  const confined = CONFINED ? await duringFlood(true) : null;
  const answers = (r: Flood) => Object.entries(r.statuses).map(([status, n]) => `${n} × ${status}`).join(", ");
  const line = (label: string, r: Flood) =>
    `${r.p95.toFixed(1)} ms with ${flooders} wrong-password senders ${label} (${r.rate.toFixed(0)} guesses/s: ${answers(r)}), ${(r.p95 / quiet).toFixed(2)}x`;
  console.log(`rest read p95: ${quiet.toFixed(1)} ms quiet; ${line("on any core", free)}`);
  if (confined) {
    console.log(`rest read p95: ${line(`confined to cores ${CONFINED}`, confined)}`);
    // What the senders' own use of this machine adds: the part of the rise that goes when they keep to two cores.
    const rise = free.p95 - quiet;
    const machine = rise > 0 ? Math.max(0, Math.min(1, (free.p95 - confined.p95) / rise)) : 0;
    console.log(`share of the rise that is the senders taking this machine's cores: ${(machine * 100).toFixed(0)}%`);
  }
  const judged = confined ?? free;
  console.log(`ratio p95 flood/quiet${confined ? " (senders confined)" : ""}: ${(judged.p95 / quiet).toFixed(2)} (target <= 3)`);
} finally {
  await server.stop();
}
