// Daily logs and inspection logs on the real server: drafts belong to their author, a
// submitted form is locked, the server owns author, status and times, and survey drafts
// are shared by the project's writers.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ApiError } from "../../web/core/diag/api-error";
import { fetchSiteWeather } from "../../web/reports/forms/weather";
import {
  createDailyLog,
  createInspectionLog,
  deleteDailyLog,
  deleteInspectionLog,
  listDailyLogs,
  listDailyLogsForProjects,
  listInspectionLogs,
  listMyDraftForms,
  submitDailyLog,
  submitInspectionLog,
  updateDailyLog,
  updateInspectionLog,
} from "../../web/reports/forms/service";
import type { DailyLog, InspectionLog } from "../../web/reports/forms/types";
import { startServer, type TestServer } from "./harness";
import { createProject, signedUp, type MarkupPerson } from "./markups-fixture";
import { rows } from "./projects-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let editor2: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let otherProjectId: string;
let day = 0;

beforeAll(async () => {
  server = await startServer();
  const person = (name: string) => signedUp(server, name);
  [owner, editor, editor2, reviewer, viewer, stranger] = await Promise.all([
    person("owner"), person("editor"), person("editor2"), person("reviewer"), person("viewer"), person("stranger"),
  ]);
  projectId = await createProject(owner, [[editor, "editor"], [editor2, "editor"], [reviewer, "reviewer"], [viewer, "viewer"]], server);
  otherProjectId = await createProject(stranger, [], server);
}, 60_000);
afterAll(async () => server?.stop());

// Each log its own day, so the one-per-day rule only bites where a test means it to.
const nextDate = () => `2026-0${1 + Math.floor(day / 28)}-${String(1 + (day++ % 28)).padStart(2, "0")}`;
const newLog = (person = editor) =>
  createDailyLog(person.client, projectId, { log_date: nextDate(), weather: "맑음", body: { workforce: [{ trade: "철근", count: 4 }] } });
const newInspection = (person = editor, survey = false) =>
  createInspectionLog(person.client, projectId, {
    inspection_date: "2026-03-02",
    inspection_type: survey ? "외관조사" : "일일점검",
    body: survey ? { setKey: "crack_survey", entries: [{ no: 1 }] } : { items: [], overall: "" },
  });

async function outcome(run: () => Promise<unknown>): Promise<string> {
  try {
    await run();
    return "accepted";
  } catch (error) {
    return error instanceof ApiError ? error.code : "refused";
  }
}

describe("daily logs", () => {
  it("creates the caller's draft whatever author and status are sent, lists newest first", async () => {
    const forged = await editor.client
      .from("daily_logs")
      .insert({ project_id: projectId, log_date: "2025-12-01", author: owner.id, status: "submitted", body: {} })
      .select("*")
      .single();
    expect(forged.error).toBeNull();
    expect(forged.data).toMatchObject({ author: editor.id, status: "draft", log_date: "2025-12-01" });
    const later = await newLog();
    const list = await listDailyLogs(viewer.client, projectId);
    expect(list[0]!.id).toBe(later.id);
    expect(list.map((l) => l.id)).toContain((forged.data as DailyLog).id);
    expect(await listDailyLogs(stranger.client, projectId)).toEqual([]);
    const mine = await listDailyLogsForProjects(editor.client, [projectId, otherProjectId], { author: editor.id, status: "draft" });
    expect(mine.every((l) => l.author === editor.id && l.status === "draft")).toBe(true);
  });

  it("refuses a second log for the same project and date with a unique violation", async () => {
    const first = await newLog();
    const second = await editor2.client.from("daily_logs").insert({ project_id: projectId, log_date: first.log_date, body: {} });
    expect(second.error?.code).toBe("23505");
  });

  it("lets the author submit; a submitted log can be neither edited, reverted nor deleted", async () => {
    const log = await newLog();
    await updateDailyLog(editor.client, log.id, { weather: "흐림", body: { notes: "타설" } });
    await submitDailyLog(editor.client, log.id);
    expect(await outcome(() => updateDailyLog(editor.client, log.id, { weather: "비" }))).toBe("dailyLogSaveDenied");
    const revert = await editor.client.from("daily_logs").update({ status: "draft" }).eq("id", log.id).select("id");
    expect(revert.data).toEqual([]);
    expect(await outcome(() => deleteDailyLog(editor.client, log.id))).toBe("dailyLogDeleteLocked");
    expect(await rows(server, `select weather, status, body->>'notes' from public.daily_logs where id = '${log.id}'`)).toEqual(["흐림\tsubmitted\t타설"]);
  });

  it.each<[string, () => MarkupPerson, (log: DailyLog, who: MarkupPerson) => Promise<unknown>, string]>([
    ["a viewer creates", () => viewer, (_l, who) => newLog(who), "refused"],
    ["a reviewer creates", () => reviewer, (_l, who) => newLog(who), "refused"],
    ["a stranger creates", () => stranger, (_l, who) => newLog(who), "refused"],
    ["another editor edits", () => editor2, (l, who) => updateDailyLog(who.client, l.id, { weather: "눈" }), "dailyLogSaveDenied"],
    ["the owner edits", () => owner, (l, who) => updateDailyLog(who.client, l.id, { weather: "눈" }), "dailyLogSaveDenied"],
    ["another editor submits", () => editor2, (l, who) => submitDailyLog(who.client, l.id), "dailyLogSaveDenied"],
    ["another editor deletes", () => editor2, (l, who) => deleteDailyLog(who.client, l.id), "dailyLogDeleteLocked"],
    ["the author moves its date", () => editor, (l, who) => updateDailyLog(who.client, l.id, { log_date: "2030-01-01" }), "refused"],
    ["the author moves its project", () => editor, async (l, who) => {
      const { error } = await who.client.from("daily_logs").update({ project_id: otherProjectId }).eq("id", l.id).select("id");
      if (error) throw new Error(error.message);
    }, "refused"],
  ])("refuses when %s", async (_name, who, run, expected) => {
    const log = await newLog();
    expect(await outcome(() => run(log, who()))).toBe(expected);
    expect(await rows(server, `select weather, log_date, project_id, status from public.daily_logs where id = '${log.id}'`)).toEqual([
      `맑음\t${log.log_date}\t${projectId}\tdraft`,
    ]);
  });

  it("keeps author and creation time when an update forges them", async () => {
    const log = await newLog();
    await editor.client.from("daily_logs").update({ author: owner.id, created_at: "2000-01-01T00:00:00Z" }).eq("id", log.id);
    expect(await rows(server, `select author = '${editor.id}', created_at > '2001-01-01' from public.daily_logs where id = '${log.id}'`)).toEqual(["t\tt"]);
  });

  it("refuses a body that is not a JSON object", async () => {
    const { error } = await editor.client.from("daily_logs").insert({ project_id: projectId, log_date: nextDate(), body: [1, 2] });
    expect(error).not.toBeNull();
  });
});

describe("inspection logs", () => {
  it("keeps a safety inspection its author's, and lets any writer update a survey draft into a survey body", async () => {
    const safety = await newInspection();
    expect(await outcome(() => updateInspectionLog(editor2.client, safety.id, { area: "B1" }))).toBe("inspectionLogSaveDenied");
    await updateInspectionLog(editor.client, safety.id, { area: "1층", inspection_date: "2026-03-03" });

    const survey = await newInspection(editor, true);
    await updateInspectionLog(editor2.client, survey.id, { body: { setKey: "crack_survey", entries: [{ no: 1 }, { no: 2 }] } });
    // Turning it into a checklist fails the policy's check on the new row.
    expect(await outcome(() => updateInspectionLog(editor2.client, survey.id, { body: { items: [] } }))).toBe("refused");
    expect(await outcome(() => updateInspectionLog(viewer.client, survey.id, { body: { entries: [{ no: 9 }] } }))).toBe("inspectionLogSaveDenied");
    expect(await outcome(() => deleteInspectionLog(editor2.client, survey.id))).toBe("inspectionLogDeleteLocked");

    const list = await listInspectionLogs(viewer.client, projectId);
    const stored = (id: string) => list.find((l) => l.id === id) as InspectionLog;
    expect(stored(safety.id)).toMatchObject({ area: "1층", inspection_date: "2026-03-03", author: editor.id });
    expect(stored(survey.id).body.entries).toHaveLength(2);
  });

  it("locks a submitted inspection against edits and deletion", async () => {
    const log = await newInspection();
    await submitInspectionLog(editor.client, log.id);
    expect(await outcome(() => updateInspectionLog(editor.client, log.id, { area: "2층" }))).toBe("inspectionLogSaveDenied");
    expect(await outcome(() => deleteInspectionLog(editor.client, log.id))).toBe("inspectionLogDeleteLocked");
    const draft = await newInspection();
    await deleteInspectionLog(editor.client, draft.id);
    expect(await rows(server, `select count(*) from public.inspection_logs where id = '${draft.id}'`)).toEqual(["0"]);
  });
});

describe("listMyDraftForms", () => {
  it("lists the caller's drafts of both kinds, late ones first by date, with the project's name", async () => {
    const log = await newLog(editor2);
    const inspection = await newInspection(editor2);
    const items = await listMyDraftForms(editor2.client, [{ id: projectId, name: "현장 A" }], editor2.id, new Date("2026-03-02T12:00:00+09:00"));
    expect(items.map((i) => [i.kind, i.id, i.stale, i.projectName])).toEqual([
      ["dailylog", log.id, true, "현장 A"],
      ["inspection", inspection.id, false, "현장 A"],
    ]);
    expect(items[1]!.label).toBe("일일점검");
  });
});

describe("weather without a service key", () => {
  it("answers not configured, so the form is typed by hand, and says so once in the server's log from start-up", async () => {
    expect(await fetchSiteWeather(editor.client, 37.5, 127)).toEqual({ configured: false, weather: "", temperature: "" });
    expect(await fetchSiteWeather(editor.client, 35.1, 129)).toMatchObject({ configured: false });
    expect(server.log().match(/kma-weather: no weather service key/g)).toHaveLength(1);
  });
});
