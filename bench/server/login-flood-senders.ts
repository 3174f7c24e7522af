// The login flood's senders, in a process of their own so that their work is not the readers'
// event loop: many loopback addresses, one kept-alive connection each, wrong passwords from one
// moment to another. Prints the guesses sent and how many got each status.
import { Agent, request } from "node:http";

const [apiUrl, apikey, email, flooders, from, until] = process.argv.slice(2) as [string, string, string, string, string, string];
const url = new URL("/auth/v1/token?grant_type=password", apiUrl);

// A connection the server drops counts as an answer of its own ("dropped"), never ends the flood.
function guess(agent: Agent, body: string): Promise<number | "dropped"> {
  return new Promise((done) => {
    const sent = request(url, { method: "POST", agent, headers: { apikey, "content-type": "application/json" } }, (response) => {
      response.resume();
      response.on("end", () => done(response.statusCode ?? 0));
    });
    sent.on("error", () => done("dropped"));
    sent.end(body);
  });
}

let attempts = 0;
const statuses: Record<string, number> = {};
await new Promise((r) => setTimeout(r, Math.max(0, Number(from) - Date.now())));
await Promise.all(
  Array.from({ length: Number(flooders) }, async (_, i) => {
    const agent = new Agent({ keepAlive: true, maxSockets: 1, localAddress: `127.0.${1 + Math.floor(i / 250)}.${1 + (i % 250)}` });
    while (Date.now() < Number(until)) {
      const status = await guess(agent, JSON.stringify({ email, password: `wrong-guess-${i}-${attempts}` }));
      statuses[status] = (statuses[status] ?? 0) + 1;
      attempts++;
    }
    agent.destroy();
  }),
);
console.log(JSON.stringify({ attempts, statuses }));
