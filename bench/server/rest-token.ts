// REST read latency with a personal API token against a session token, same server, same run:
// the token's lookup, activity row and scope check are the difference. Prints both p95 values
// and their ratio (target <= 1.3).
import { startServer } from "../../tests/contract/harness";
import { createProject, createSheet, signedUp } from "../../tests/contract/markups-fixture";

const requests = Number(process.env.BENCH_REQUESTS ?? 2000);
const concurrency = Number(process.env.BENCH_CONCURRENCY ?? 8);

const server = await startServer();
try {
  const owner = await signedUp(server, "bench");
  const projectId = await createProject(owner, [], server);
  for (let i = 0; i < 20; i += 1) await createSheet(owner, projectId);
  const { data: agent } = await owner.client.from("agents").insert({ name: "bench" }).select("id").single();
  const agentId = (agent as { id: string }).id;
  await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
  const { data: issued } = await owner.client.rpc("create_api_token", {
    p_name: "bench", p_agent_id: agentId, p_scopes: ["project:read", "sheet:read"], p_ttl_hours: 720,
  });
  const apiToken = (issued as { token: string }).token;
  const session = (await owner.client.auth.getSession()).data.session!.access_token;
  const url = `${server.apiUrl}/rest/v1/sheets?select=id,name,sheet_no&project_id=eq.${projectId}`;

  async function p95(bearer: string): Promise<number> {
    const times: number[] = [];
    let next = 0;
    const worker = async () => {
      while (next < requests) {
        next += 1;
        const started = performance.now();
        const answer = await fetch(url, { headers: { apikey: server.publishableKey, Authorization: `Bearer ${bearer}` } });
        await answer.arrayBuffer();
        if (answer.status !== 200) throw new Error(`status ${answer.status}`);
        times.push(performance.now() - started);
      }
    };
    await Promise.all(Array.from({ length: concurrency }, worker));
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length * 0.95)]!;
  }

  await p95(session); // warm both paths before measuring
  await p95(apiToken);
  const viaSession = await p95(session);
  const viaToken = await p95(apiToken);
  console.log(`rest read p95: session ${viaSession.toFixed(2)} ms, API token ${viaToken.toFixed(2)} ms`);
  console.log(`ratio token/session: ${(viaToken / viaSession).toFixed(2)} (target <= 1.30)`);
} finally {
  await server.stop();
}
