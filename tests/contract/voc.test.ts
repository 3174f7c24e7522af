// Customer feedback against the real server: the procedure stores what a signed-in user
// sends under that user's id, refuses what it must, and the table itself stays closed.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { submitFeedback, type FeedbackType } from "../../web/core/help/submit-feedback";
import { startServer, type TestServer } from "./harness";
import { rows, signedUp, type Person } from "./projects-fixture";

let server: TestServer;
let reporter: Person;
let stranger: Person;
let ownProject: string;
let strangersProject: string;

async function project(owner: Person, name: string): Promise<string> {
  const { data, error } = await owner.client.from("projects").insert({ name }).select("id").single();
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}

beforeAll(async () => {
  server = await startServer();
  reporter = await signedUp(server, "reporter");
  stranger = await signedUp(server, "stranger");
  ownProject = await project(reporter, "현장 A");
  strangersProject = await project(stranger, "현장 B");
});
afterAll(async () => {
  await server?.stop();
});

describe("submit_voc", () => {
  it("stores trimmed feedback under the caller, new, linked to the caller's project", async () => {
    const { id, error } = await submitFeedback("bug", "  확대가 느립니다  ", "\n A-101에서 \n", ownProject, reporter.client);
    expect(error).toBeNull();
    expect(await rows(server, `select type, title, body, reporter, project_id, status from public.voc_entries where id = '${id}'`)).toEqual([
      `bug\t확대가 느립니다\tA-101에서\t${reporter.id}\t${ownProject}\tnew`,
    ]);
    const withoutProject = await submitFeedback("feature", "다크 모드", "", null, reporter.client);
    expect(withoutProject.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each<[string, () => Parameters<typeof submitFeedback>]>([
    ["anonymous", () => ["feature", "제목", "", null, server.client()]],
    ["an unknown type", () => ["x" as FeedbackType, "제목", "", null, reporter.client]],
    ["a blank title", () => ["feature", "   ", "", null, reporter.client]],
    ["a 201-character title", () => ["feature", "가".repeat(201), "", null, reporter.client]],
    ["an 8001-character body", () => ["feature", "제목", "a".repeat(8001), null, reporter.client]],
    ["a stranger's project", () => ["feature", "제목", "", strangersProject, reporter.client]],
  ])("refuses %s", async (_name, args) => {
    const before = await rows(server, "select count(*) from public.voc_entries");
    const result = await submitFeedback(...args());
    expect(result.id).toBeNull();
    expect(result.error).toBeTruthy();
    expect(await rows(server, "select count(*) from public.voc_entries")).toEqual(before);
  });

  it("takes exactly 200 and 8000 characters", async () => {
    const { error } = await submitFeedback("other", "가".repeat(200), "a".repeat(8000), null, reporter.client);
    expect(error).toBeNull();
  });

  it("keeps the table closed to direct reads and writes", async () => {
    const read = await reporter.client.from("voc_entries").select("id");
    expect(read.error).toBeNull();
    expect(read.data).toEqual([]);
    const write = await reporter.client
      .from("voc_entries")
      .insert({ type: "bug", title: "직접", body: "", reporter: stranger.id, status: "shipped" });
    expect(write.error).not.toBeNull();
    expect(await rows(server, "select count(*) from public.voc_entries where title = '직접'")).toEqual(["0"]);
  });
});
