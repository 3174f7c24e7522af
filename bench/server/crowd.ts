// A crowd of signed-in users through the official client: 200 users from 20 addresses (behind
// a trusted proxy, as a deployment would have them) each list their projects and open a
// sheet's markups, again and again, for 30 s. Prints throughput, p95 and errors.
// BENCH_SIGN_IN_EACH_LOOP=1 signs in again on every loop, as a careless client would: that
// time goes to the password hashes, which run a few at a time by design.
import type { SupabaseClient } from "@supabase/supabase-js";
import { createMarkupService } from "../../web/markups/service";
import { startServer } from "../../tests/contract/harness";
import { percentile } from "../support/measure";

const seconds = Number(process.env.BENCH_SECONDS ?? 30);
const users = Number(process.env.BENCH_USERS ?? 200);
const addresses = 20;
const signInEachLoop = process.env.BENCH_SIGN_IN_EACH_LOOP === "1";
const password = "pass-word-1";

const server = await startServer({
  env: {
    NORVANE_TRUSTED_PROXY: "127.0.0.1",
    NORVANE_AUTH_SIGNUPS_PER_ADDRESS: "0",
    NORVANE_AUTH_SIGNUPS_PER_EMAIL: "0",
    NORVANE_AUTH_SIGNIN_FAILURES_PER_ADDRESS: "0",
  },
});

function clientFrom(index: number): SupabaseClient {
  return server.client({ global: { headers: { "x-forwarded-for": `198.51.100.${(index % addresses) + 1}` } } });
}

const owner = clientFrom(0);
const { data: signedUp, error } = await owner.auth.signUp({ email: `owner-${crypto.randomUUID()}@example.com`, password });
if (error || !signedUp.user) throw new Error(`owner sign-up: ${error?.message}`);
const { data: project } = await owner.from("projects").insert({ name: "Crowd" }).select("id").single();
const projectId = (project as { id: string }).id;
const { data: sheet } = await owner.from("sheets").insert({ project_id: projectId, name: "A-101", sheet_no: "A-101" }).select("id").single();
const sheetId = (sheet as { id: string }).id;
await server.sql(
  `insert into public.markups (sheet_id, project_id, ann_id, kind, author, visibility)
   select '${sheetId}', '${projectId}', 'm' || n, 'rect', '${signedUp.user.id}', 'published' from generate_series(1, 50) n`,
);

const crowd = await Promise.all(
  Array.from({ length: users }, async (_, i) => {
    const client = clientFrom(i);
    const email = `user-${i}-${crypto.randomUUID().slice(0, 8)}@example.com`;
    const { data, error: failed } = await client.auth.signUp({ email, password });
    if (failed || !data.user) throw new Error(`sign-up ${i}: ${failed?.message}`);
    return { client, email, id: data.user.id };
  }),
);
await server.sql(
  `insert into public.project_members (project_id, user_id, role, status) values ${crowd.map((u) => `('${projectId}', '${u.id}', 'viewer', 'active')`).join(", ")}`,
);

const latencies: number[] = [];
let errors = 0;
const until = Date.now() + seconds * 1000;
const timed = async (step: () => PromiseLike<unknown>) => {
  const start = performance.now();
  try {
    const answer = await step();
    if (answer && typeof answer === "object" && "error" in answer && answer.error) errors++;
  } catch {
    errors++;
  }
  latencies.push(performance.now() - start);
};
await Promise.all(
  crowd.map(async ({ client, email }) => {
    const markups = createMarkupService(client);
    while (Date.now() < until) {
      if (signInEachLoop) await timed(() => client.auth.signInWithPassword({ email, password }));
      await timed(() => client.from("projects").select("id, name").order("created_at"));
      await timed(() => markups.listMarkups(sheetId));
    }
  }),
);
await server.stop();

const sorted = latencies.sort((a, b) => a - b);
console.log(
  `crowd of ${users} users, ${seconds} s${signInEachLoop ? ", a sign-in each loop" : ""}: ` +
    `${(sorted.length / seconds).toFixed(0)} requests/s, p95 ${percentile(sorted, 0.95).toFixed(0)} ms, ` +
    `p50 ${percentile(sorted, 0.5).toFixed(0)} ms, ${errors} errors`,
);
process.exit(errors > 0 ? 1 : 0);
