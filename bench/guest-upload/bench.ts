// Seconds for a 100 MB PDF attached by a guest through "external-upload" (grant, signed PUT
// counted and type-checked as it streams, registration) against a member's ordinary upload of
// the same bytes to the same submittal. Targets: member / guest >= 0.9, and the server's peak
// memory flat (bytes stream to disk, never held whole).
import { randomBytes } from "node:crypto";
import { readFile } from "node:fs/promises";
import { fetchPut } from "../../web/projects/service";
import { attachSubmittalFileAsGuest } from "../../web/workflows/guest/guest-upload";
import { createExternalToken } from "../../web/workflows/guest/links";
import { uploadSubmittalAttachment } from "../../web/workflows/submittals/service";
import { startServer } from "../../tests/contract/harness";
import { signedUp } from "../../tests/contract/projects-fixture";
import { finish, report } from "../support/measure";

const BYTES = Number(process.env.BENCH_BYTES ?? 100_000_000);
// Five rounds: more would pass the cap of ten files per guest link.
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
// Holding one file whole would more than double the peak.
const FLAT_PEAK = 1.25;

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
async function timed(work: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await work();
  return (performance.now() - start) / 1000;
}
/** The server's resident and peak resident memory, in MiB. */
async function memoryOf(pid: number): Promise<{ rss: number; peak: number }> {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  const kib = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? NaN);
  return { rss: kib("VmRSS") / 1024, peak: kib("VmHWM") / 1024 };
}

const server = await startServer();
try {
  const owner = await signedUp(server, "bench");
  const { data: project, error: projectError } = await owner.client.from("projects").insert({ name: "bench" }).select("id").single();
  if (projectError) throw projectError;
  const projectId = (project as { id: string }).id;
  const { data: item, error: itemError } = await owner.client.rpc("create_submittal", { p_project: projectId, p_title: "bench" });
  if (itemError) throw itemError;
  const itemId = (item as { id: string }).id;
  const { token } = await createExternalToken(owner.client, "submittal", { targetId: itemId, scope: "respond" });
  const guest = server.client();

  const bytes = Buffer.concat([Buffer.from("%PDF-1.7\n"), randomBytes(BYTES - 9)]);
  const file = new File([bytes], "bench.pdf", { type: "application/pdf" });
  const before = await memoryOf(server.pid);
  const member: number[] = [];
  const guested: number[] = [];
  const asMember = async () => member.push(await timed(() => uploadSubmittalAttachment(owner.client, projectId, itemId, file)));
  const asGuest = async () => guested.push(await timed(() => attachSubmittalFileAsGuest(guest, token, file, { put: fetchPut })));
  // Turns alternate, so neither side always meets a warmer disk cache.
  for (let round = 0; round < ROUNDS; round++) {
    for (const turn of round % 2 === 0 ? [asMember, asGuest] : [asGuest, asMember]) await turn();
  }
  const after = await memoryOf(server.pid);
  const mb = (BYTES / 1e6).toFixed(0);
  console.log(`guest-upload: ${mb} MB member upload ${median(member).toFixed(2)} s, guest through its grant ${median(guested).toFixed(2)} s`);
  console.log(
    `guest-upload server memory: resident ${before.rss.toFixed(0)} → ${after.rss.toFixed(0)} MiB, peak ${before.peak.toFixed(0)} → ${after.peak.toFixed(0)} MiB`,
  );
  const ratio = median(member) / median(guested);
  report("guest-upload speed (member / guest)", ratio, "≥ 0.9", ratio >= 0.9, `${ROUNDS} rounds of ${mb} MB`);
  const growth = after.peak / before.peak;
  report("guest-upload server peak memory (after / before)", growth, `≤ ${FLAT_PEAK}`, growth <= FLAT_PEAK, `${ROUNDS * 2} uploads of ${mb} MB`);
} finally {
  await server.stop();
}
finish();
