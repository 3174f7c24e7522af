// Two tabs of one person on a sheet and round record survey entries with photos offline;
// the bulk push then loses the server twice (during a photo upload, and after the first log
// write committed but before its answer): after restarts on the same data both tabs push again
// and the server holds one draft log per area, each entry once and each photo once.
import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestServer } from "../contract/harness";
import { createProject, createSheet, FIXTURE_PASSWORD, signedUp, type MarkupPerson } from "../contract/markups-fixture";
import { startFaultRoad, type FaultRoad } from "../support/fault-road";
import type { LoopbackProxy } from "../support/loopback-proxy";
import type { OpenOptions, RecordSpec } from "./survey-fault-page/main";

const A = "지상 1층 수직부재";
const B = "지상 1층 바닥 수평부재";

let road: FaultRoad;
let backend: TestServer;
let proxy: LoopbackProxy;
let pageUrl: string;
let context: BrowserContext;
let alice: MarkupPerson;
let projectId: string;
let sheetId: string;
let round: string;

type Hook = NonNullable<Window["__nvSurvey"]>;
const call = <K extends keyof Hook>(page: Page, name: K, ...args: Parameters<Hook[K]>): Promise<Awaited<ReturnType<Hook[K]>>> =>
  page.evaluate(([n, a]) => (window.__nvSurvey![n as K] as (...x: unknown[]) => unknown)(...(a as unknown[])), [name, args] as const) as never;

async function open(page: Page): Promise<void> {
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.title === "ready");
  const options: OpenOptions = { apiUrl: proxy.url, key: backend.publishableKey, email: alice.email, password: FIXTURE_PASSWORD, projectId, sheetId, round };
  await page.evaluate((o) => window.__nvSurvey!.open(o), options);
}
async function tab(): Promise<Page> {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error));
  await open(page);
  return page;
}
const uid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const sql = async <T,>(query: string): Promise<T> => JSON.parse(await backend.sql(`select coalesce(json_agg(q), '[]') from (${query}) q`)) as T;

beforeAll(async () => {
  road = await startFaultRoad(resolve(import.meta.dirname, "survey-fault-page"));
  ({ backend, proxy, pageUrl, context } = road);
  alice = await signedUp(backend, "alice");
  projectId = await createProject(alice, [], backend);
  sheetId = await createSheet(alice, projectId);
  const { data, error } = await alice.client.from("field_surveys").insert({ project_id: projectId, name: "측정 1" }).select("id").single();
  if (error) throw error;
  round = (data as { id: string }).id;
}, 120_000);

afterAll(async () => {
  await road?.stop();
});

describe("survey push across server crashes, in Chromium", () => {
  it("keeps both tabs' entries and photos once each in the end", async () => {
    const two = await tab();
    const one = await tab();

    // Offline: tab 1 records with photos in A; tab 2, opened earlier, a photo in A and entries in B.
    await context.setOffline(true);
    const oneA: RecordSpec[] = [{ uid: uid(1), no: "1", width: 0.2, photo: true }, { uid: uid(2), no: "2", width: 0.3, photo: true }];
    const twoA: RecordSpec[] = [{ uid: uid(3), no: "3", width: 0.4, photo: true }];
    const twoB: RecordSpec[] = [{ uid: uid(4), no: "1", width: 200 }, { uid: uid(5), no: "2", width: 300 }];
    await call(one, "record", A, oneA);
    await call(two, "record", A, twoA);
    await call(two, "record", B, twoB);
    await context.setOffline(false);
    await one.reload();
    await open(one);
    expect(await call(one, "stored", A)).toEqual([uid(1), uid(2), uid(3)]);
    expect(await call(one, "stored", B)).toEqual([uid(4), uid(5)]);

    // The second photo upload stores its object, then the server dies before the answer.
    const crash = (matches: (method: string, url: string) => boolean, skip = 0) => {
      let seen = 0;
      let killed: Promise<void> | undefined;
      proxy.onAnswer = (request, drop) => {
        if (killed || !matches(request.method ?? "", request.url ?? "") || seen++ < skip) return "pass";
        killed = backend.kill().then(drop);
        return "held";
      };
      return () => killed;
    };
    const photoCrash = crash((method, url) => method === "POST" && url.startsWith("/storage/v1/object/"), 1);
    const first = await call(one, "pushAll", A);
    expect(first.failedAreas).toContain(A);
    expect(photoCrash()).toBeDefined();
    await photoCrash();
    proxy.onAnswer = null;
    await backend.restart();

    // The first log write commits, then the server dies before the answer.
    const logCrash = crash((method, url) => ["POST", "PATCH"].includes(method) && url.startsWith("/rest/v1/inspection_logs"));
    const second = await call(one, "pushAll", A);
    expect(second.failedAreas).toContain(A);
    expect(logCrash()).toBeDefined();
    await logCrash();
    proxy.onAnswer = null;
    await backend.restart();

    // Both push again.
    const third = await call(one, "pushAll", A);
    expect(third.failedAreas).toEqual([]);
    const fourth = await call(two, "pushAll", B);
    expect(fourth.failedAreas).toEqual([]);

    const logs = await sql<{ area: string; uids: string[]; paths: string[] }[]>(
      `select area, (select json_agg(e->>'uid' order by e->>'uid') from jsonb_array_elements(body->'entries') e) uids,
              (select coalesce(json_agg(p->>'path'), '[]') from jsonb_array_elements(body->'entries') e, jsonb_array_elements(coalesce(e->'photos', '[]')) p) paths
         from public.inspection_logs where project_id = '${projectId}' and survey_id = '${round}' and status = 'draft'`,
    );
    expect(logs).toHaveLength(2);
    expect(Object.fromEntries(logs.map((l) => [l.area, l.uids]))).toEqual({ [A]: [uid(1), uid(2), uid(3)], [B]: [uid(4), uid(5)] });
    const paths = logs.flatMap((l) => l.paths);
    expect(paths).toHaveLength(3);
    expect(paths.every((p) => p.startsWith(`${projectId}/survey_`))).toBe(true);
    const objects = await sql<{ name: string }[]>(`select name from storage.objects where name like '${projectId}/survey_%'`);
    expect(objects.map((o) => o.name).sort()).toEqual([...paths].sort());

    for (const page of [one, two]) {
      await page.reload();
      await open(page);
      for (const [area, uids] of [[A, [uid(1), uid(2), uid(3)]], [B, [uid(4), uid(5)]]] as const) {
        const shown = await call(page, "area", area);
        expect(shown.entries.map((e) => e.uid).sort()).toEqual([...uids]);
        expect(shown.sync).toBe("synced");
        expect(shown.blobs).toBe(0);
        expect(shown.entries.flatMap((e) => e.photos).some((p) => p.startsWith("local:"))).toBe(false);
      }
    }
  }, 180_000);
});
