// REST read latency while a crowd guesses passwords: the p95 of a table read with nobody
// signing in, then during a 240-way flood of wrong passwords, in the same run (target <= 3x).
// The abuse limits are turned off here: the flood is what a botnet of many addresses sends.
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

async function flood(until: number): Promise<number> {
  let attempts = 0;
  await Promise.all(
    Array.from({ length: flooders }, async (_, i) => {
      while (Date.now() < until) {
        const response = await fetch(`${server.apiUrl}/auth/v1/token?grant_type=password`, {
          method: "POST",
          headers: { apikey: server.publishableKey, "content-type": "application/json" },
          body: JSON.stringify({ email, password: `wrong-guess-${i}-${attempts}` }),
        });
        await response.arrayBuffer();
        attempts++;
      }
    }),
  );
  return attempts;
}

const email = `bench-${Date.now()}@example.com`;
const client = server.client();
const { data, error } = await client.auth.signUp({ email, password: "pass-word-1" });
if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
const token = data.session.access_token;

try {
  await readLatencies(Date.now() + 1000); // warm the pool
  const quiet = p95(await readLatencies(Date.now() + seconds * 1000));
  const until = Date.now() + seconds * 1000;
  const [busySamples, attempts] = await Promise.all([readLatencies(until), flood(until)]);
  const busy = p95(busySamples);
  console.log(
    `rest read p95: ${quiet.toFixed(1)} ms quiet, ${busy.toFixed(1)} ms during ${flooders} wrong-password ` +
      `senders (${(attempts / seconds).toFixed(0)} guesses/s)`,
  );
  console.log(`ratio p95 flood/quiet: ${(busy / quiet).toFixed(2)} (target <= 3)`);
} finally {
  await server.stop();
}
