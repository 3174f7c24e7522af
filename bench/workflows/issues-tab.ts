// Prints the issues tab's reads (5,000 issues and their photo tallies) through norvane-server as
// a project member under row-level security, against the same reads by the service role,
// which bypasses it (target: at most 2x).
import { createClient } from "@supabase/supabase-js";
import WebSocket from "ws";
import { startServer } from "../../tests/contract/harness";
import { createProject, createSheet, signedUp } from "../../tests/contract/markups-fixture";
import { countIssuePhotosByIssue, listIssues } from "../../web/workflows/issues/service";

const ISSUES = 5000;
const PHOTOS = 5000;
const ROUNDS = 7;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function main(): Promise<void> {
  const server = await startServer();
  try {
    const owner = await signedUp(server, "owner");
    const member = await signedUp(server, "member");
    const projectId = await createProject(owner, [[member, "reviewer"]], server);
    const sheetId = await createSheet(owner, projectId);
    await server.sql(
      `insert into public.issues (project_id, number, title, chain_id, sheet_id, page_index, pin_x, pin_y)
       select '${projectId}', n, 'issue ' || n, '${sheetId}', '${sheetId}', 0, n, n from generate_series(1, ${ISSUES}) n;
       insert into public.issue_photos (issue_id, project_id, storage_path, phase)
       select i.id, i.project_id, i.project_id || '/issue_' || i.id || '__' || gen_random_uuid() || '.jpg',
              (array['before', 'after', null])[1 + n % 3]
         from generate_series(1, ${PHOTOS}) n join public.issues i on i.project_id = '${projectId}' and i.number = 1 + n % ${ISSUES};`,
    );
    const service = createClient(server.apiUrl, server.serviceKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    const timed = async (read: () => Promise<unknown>) => {
      const began = performance.now();
      await read();
      return performance.now() - began;
    };
    const tabReads = (client: typeof service) => () =>
      Promise.all([listIssues(client, projectId), countIssuePhotosByIssue(client, projectId)]);
    const memberTimes: number[] = [];
    const serviceTimes: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      memberTimes.push(await timed(tabReads(member.client)));
      serviceTimes.push(await timed(tabReads(service)));
    }
    const [listed, tallies] = await tabReads(member.client)();
    if (listed.length !== ISSUES || [...tallies.values()].reduce((n, t) => n + t.total, 0) !== PHOTOS) {
      throw new Error("the member did not read every issue and photo");
    }
    const ratio = median(memberTimes) / median(serviceTimes);
    console.log(`issues tab reads, ${ISSUES} issues + ${PHOTOS} photos: member ${median(memberTimes).toFixed(1)} ms, ` +
      `service role ${median(serviceTimes).toFixed(1)} ms, ratio ${ratio.toFixed(2)} (target <= 2)`);
  } finally {
    await server.stop();
  }
}

await main();
