// Seconds for a 50 MB PDF through "upload-scan" (authorize, PUT into quarantine, promote
// with the file-type check and the anti-virus scan over a loaded signature set) against a
// plain storage upload of the same bytes. Target: gate / plain <= 2.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { randomBytes } from "node:crypto";
import { createClient } from "@supabase/supabase-js";
import { PDFDocument } from "pdf-lib";
import WebSocket from "ws";
import { fetchPut, uploadThroughScan } from "../../web/projects/service";
import { startServer } from "../../tests/contract/harness";
import { TEST_VIRUS, hex, signedUp } from "../../tests/contract/projects-fixture";

const MB = Number(process.env.BENCH_MB ?? 50);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);

async function bigPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.addPage([841, 595]).drawText("benchmark drawing", { x: 40, y: 40 });
  doc.context.register(doc.context.stream(new Uint8Array(randomBytes(MB * 1024 * 1024))));
  return doc.save({ useObjectStreams: false });
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

async function timed(work: () => Promise<void>): Promise<number> {
  const start = performance.now();
  await work();
  return (performance.now() - start) / 1000;
}

const signatures = await mkdtemp(join(tmpdir(), "norvane-bench-signatures-"));
await writeFile(join(signatures, "bench.ndb"), `Norvane.Test.Eicar:0:*:${hex(TEST_VIRUS)}\n`);
const server = await startServer({ env: { NORVANE_SCAN_SIGNATURES_DIR: signatures } });
try {
  const owner = await signedUp(server, "bench");
  // The plain upload writes where no drawing rule applies, so it needs the service role.
  const service = createClient(server.apiUrl, server.serviceKey, { auth: { persistSession: false }, realtime: { transport: WebSocket as never } });
  const { data: project } = await owner.client.from("projects").insert({ name: "bench" }).select("id").single();
  const projectId = (project as { id: string }).id;
  const bytes = await bigPdf();
  const file = new File([bytes as Uint8Array<ArrayBuffer>], "bench.pdf", { type: "application/pdf" });
  const plain: number[] = [];
  const gated: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    plain.push(
      await timed(async () => {
        const { error } = await service.storage.from("drawings").upload(`${projectId}/plain_${round}.pdf`, file, { contentType: "application/pdf" });
        if (error) throw error;
      }),
    );
    const { data: row, error } = await owner.client
      .from("sheets")
      .insert({ project_id: projectId, name: "bench", sheet_no: `B-${round}` })
      .select("id, version_no")
      .single();
    if (error) throw error;
    const sheet = row as { id: string; version_no: number };
    gated.push(
      await timed(() =>
        uploadThroughScan(owner.client, { sheetId: sheet.id, realPath: `${projectId}/${sheet.id}__v${sheet.version_no}.pdf`, file, put: fetchPut }),
      ),
    );
  }
  const ratio = median(gated) / median(plain);
  console.log(`upload-scan: ${MB} MB plain upload ${median(plain).toFixed(2)} s, through the scan gate ${median(gated).toFixed(2)} s`);
  console.log(`upload-scan ratio (gate / plain, target <= 2): ${ratio.toFixed(2)}`);
} finally {
  await server.stop();
  await rm(signatures, { recursive: true, force: true });
}
