// REST read latency while a crowd guesses passwords: the p95 of a table read with nobody
// signing in, then during a 240-way flood of wrong passwords, in the same run (target <= 3x).
// The flood comes from many loopback addresses as a botnet's would, and the abuse limits are
// off, so every guess reaches the password check.
import { Agent, request } from "node:http";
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

// One guess over a kept-alive connection from the given agent's address; resolves with the status.
function guess(agent: Agent, body: string): Promise<number> {
  const url = new URL("/auth/v1/token?grant_type=password", server.apiUrl);
  return new Promise((done, fail) => {
    const sent = request(
      url,
      { method: "POST", agent, headers: { apikey: server.publishableKey, "content-type": "application/json" } },
      (response) => {
        response.resume();
        response.on("end", () => done(response.statusCode ?? 0));
      },
    );
    sent.on("error", fail);
    sent.end(body);
  });
}

async function flood(until: number): Promise<number> {
  let attempts = 0;
  await Promise.all(
    Array.from({ length: flooders }, async (_, i) => {
      const agent = new Agent({ keepAlive: true, maxSockets: 1, localAddress: `127.0.${1 + Math.floor(i / 250)}.${1 + (i % 250)}` });
      while (Date.now() < until) {
        await guess(agent, JSON.stringify({ email, password: `wrong-guess-${i}-${attempts}` }));
        attempts++;
      }
      agent.destroy();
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
