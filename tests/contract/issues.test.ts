// Issues on the server: what the procedures, column grants, triggers and policies refuse,
// and the numbers and rounds the server owns.
import type { PostgrestError } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  ISSUE_WRITE_REFUSED,
  countIssuePhotosByIssue,
  deleteIssue,
  listIssues,
  listIssuesForProjects,
  updateIssue,
} from "../../web/workflows/issues/service";
import { uploadIssuePhoto } from "../../web/workflows/issues/photo-upload";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createProject, createSheet, type MarkupPerson } from "./markups-fixture";

// The smallest file the upload checks take for a JPEG photo.
const jpeg = () => new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xd9])], { type: "image/jpeg" });
let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let otherProjectId: string;
let sheetId: string;
let otherSheetId: string;

beforeAll(async () => {
  server = await startServer();
  ({ owner, editor, reviewer, viewer, stranger, projectId, otherProjectId, sheetId, otherSheetId } = await castOfRoles(server));
}, 60_000);
afterAll(async () => server?.stop());

interface IssueRow {
  id: string;
  number: number;
  status: string;
  recheck_round: number;
  chain_id: string;
  stamp_id: string | null;
}

async function newIssue(person = editor, sheet = sheetId, title = "균열"): Promise<IssueRow> {
  const { data, error } = await person.client.rpc("create_issue", {
    p_sheet: sheet,
    p_page: 0,
    p_x: 10,
    p_y: 20,
    p_title: title,
    p_desc: null,
    p_priority: "high",
    p_assignee: null,
    p_due: null,
  });
  if (error) throw new Error(error.message);
  return data as IssueRow;
}

const step = (person: MarkupPerson, id: string, status: string, expected: string | null) =>
  person.client.rpc("set_issue_status", { p_id: id, p_status: status, p_expected: expected });

async function walk(id: string, ...statuses: string[]) {
  let current = "open";
  for (const status of statuses) {
    const { error } = await step(editor, id, status, current);
    if (error) throw new Error(error.message);
    current = status;
  }
}

describe("issue refusals", () => {
  type Answer = { error: PostgrestError | null; data?: unknown };
  const cases: [string, () => Promise<Answer>, string | RegExp][] = [
    ["a viewer writes status directly", async () => {
      const issue = await newIssue();
      return viewer.client.from("issues").update({ status: "closed" }).eq("id", issue.id).select("id");
    }, /permission denied/],
    ["an editor writes status directly", async () => {
      const issue = await newIssue();
      return editor.client.from("issues").update({ status: "closed" }).eq("id", issue.id).select("id");
    }, /permission denied/],
    ["a reviewer starts the correction", async () => step(reviewer, (await newIssue()).id, "inProgress", "open"),
      "이 상태 전이 권한이 없습니다"],
    ["an editor closes an open issue", async () => step(editor, (await newIssue()).id, "closed", "open"),
      "허용되지 않은 상태 전이입니다 (open → closed)"],
    ["a stale expected status", async () => {
      const issue = await newIssue();
      await walk(issue.id, "inProgress");
      return step(editor, issue.id, "ready", "open");
    }, /^conflict/],
    ["a comment forging its author", async () => {
      const issue = await newIssue();
      return reviewer.client.from("issue_comments").insert({ issue_id: issue.id, author: owner.id, body: "x" });
    }, /permission denied/],
    ["a viewer comments", async () => {
      const issue = await newIssue();
      return viewer.client.from("issue_comments").insert({ issue_id: issue.id, body: "x" });
    }, /row-level security/],
    ["a stamp of another project", async () => {
      const issue = await newIssue();
      const { data: stamp } = await stranger.client
        .from("issue_stamps").insert({ project_id: otherProjectId, code: "F" }).select("id").single();
      return editor.client.from("issues").update({ stamp_id: (stamp as { id: string }).id }).eq("id", issue.id);
    }, /foreign key/],
    ["a photo row pointing into another project", async () => {
      const issue = await newIssue();
      return reviewer.client.from("issue_photos").insert({
        issue_id: issue.id,
        storage_path: `${otherProjectId}/issue_${issue.id}__${crypto.randomUUID()}.jpg`,
      });
    }, /photo paths must lie under/],
    ["a viewer uploads a photo", async () => {
      const issue = await newIssue();
      const path = `${projectId}/issue_${issue.id}__${crypto.randomUUID()}.jpg`;
      const { error } = await viewer.client.storage.from("drawings").upload(path, new Blob(["x"], { type: "image/jpeg" }));
      return { error: error ? ({ message: error.message } as PostgrestError) : null };
    }, /row-level security/],
    ["a photo row moved to another path", async () => {
      const issue = await newIssue();
      const path = `${projectId}/issue_${issue.id}__${crypto.randomUUID()}.jpg`;
      await reviewer.client.storage.from("drawings").upload(path, jpeg());
      const { data } = await reviewer.client.from("issue_photos").insert({ issue_id: issue.id, storage_path: path }).select("id").single();
      return reviewer.client.from("issue_photos").update({ storage_path: "elsewhere.jpg" }).eq("id", (data as { id: string }).id);
    }, /permission denied/],
    ["a stranger reads an issue photo", async () => {
      const issue = await newIssue();
      const path = `${projectId}/issue_${issue.id}__${crypto.randomUUID()}.jpg`;
      await reviewer.client.storage.from("drawings").upload(path, jpeg());
      const { error } = await stranger.client.storage.from("drawings").download(path);
      return { error: error ? ({ message: error.message || error.name } as PostgrestError) : null };
    }, /.+/],
    ["anon creates an issue", async () => server.client().rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 1, p_title: "x", p_desc: null, p_priority: "normal", p_assignee: null, p_due: null,
    }), /permission denied for function create_issue/],
    ["a pin on a page past the sheet", async () => editor.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 1, p_x: 1, p_y: 1, p_title: "x", p_desc: null, p_priority: "normal", p_assignee: null, p_due: null,
    }), /outside the sheet/],
    ["an assignee outside the project", async () => editor.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 1, p_title: "x", p_desc: null, p_priority: "normal", p_assignee: stranger.id, p_due: null,
    }), /not an active member/],
    ["a reviewer creates an issue", async () => reviewer.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 1, p_title: "x", p_desc: null, p_priority: "normal", p_assignee: null, p_due: null,
    }), "검측 항목을 만들 권한이 없습니다"],
  ];

  it.each(cases)("refuses %s", async (_name, attempt, expected) => {
    const { error } = await attempt();
    expect(error).not.toBeNull();
    if (typeof expected === "string") expect(error!.message).toContain(expected);
    else expect(error!.message).toMatch(expected);
  });

  it("hides a project's issues from a stranger and a stranger's sheet from an editor", async () => {
    const issue = await newIssue();
    const { data, error } = await stranger.client.from("issues").select("id").eq("id", issue.id);
    expect(error).toBeNull();
    expect(data).toEqual([]);
    await expect(newIssue(editor, otherSheetId)).rejects.toThrow("sheet not found");
  });
});

describe("issue workflow", () => {
  it("numbers parallel creates 1 to 20 in a fresh project", async () => {
    const fresh = await createProject(owner, [[editor, "editor"]], server);
    const sheet = await createSheet(owner, fresh);
    const made = await Promise.all(Array.from({ length: 20 }, (_, i) => newIssue(editor, sheet, `#${i}`)));
    expect(made.map((issue) => issue.number).sort((a, b) => a - b)).toEqual(Array.from({ length: 20 }, (_, i) => i + 1));
    expect(made[0]!.chain_id).toBe(sheet);
  });

  it("keeps a drawing under its issues but lets its project go with them", async () => {
    const fresh = await createProject(owner, [[editor, "editor"]], server);
    const sheet = await createSheet(owner, fresh);
    await newIssue(editor, sheet);
    const { error: sheetError } = await owner.client.from("sheets").delete().eq("id", sheet);
    expect(sheetError?.message).toMatch(/foreign key/);
    const { data, error } = await owner.client.from("projects").delete().eq("id", fresh).select("id");
    expect(error).toBeNull();
    expect(data).toEqual([{ id: fresh }]);
  });

  it("counts failed re-inspections and logs each step", async () => {
    const issue = await newIssue();
    await walk(issue.id, "inProgress", "ready", "open", "inProgress", "ready", "open");
    const { data } = await editor.client.from("issues").select("status, recheck_round").eq("id", issue.id).single();
    expect(data).toEqual({ status: "open", recheck_round: 2 });
    const { data: log } = await editor.client
      .from("issue_activity").select("kind, from_val, to_val, actor").eq("issue_id", issue.id).order("created_at");
    const kinds = (log as { kind: string; to_val: string | null; actor: string }[]).map((row) => [row.kind, row.to_val]);
    expect(kinds).toEqual([
      ["created", null], ["status", "inProgress"], ["status", "ready"], ["recheckFail", "1"],
      ["status", "inProgress"], ["status", "ready"], ["recheckFail", "2"],
    ]);
  });

  it("lets a reviewer decide a re-inspection and logs a reopening", async () => {
    const issue = await newIssue();
    await walk(issue.id, "inProgress", "ready");
    expect((await step(reviewer, issue.id, "closed", "ready")).error).toBeNull();
    expect((await step(reviewer, issue.id, "open", "closed")).error?.message).toContain("이 상태 전이 권한이 없습니다");
    expect((await step(editor, issue.id, "open", "closed")).error).toBeNull();
    const { data } = await editor.client.from("issue_activity").select("kind").eq("issue_id", issue.id).eq("kind", "reopened");
    expect(data).toHaveLength(1);
  });

  it("logs due changes, sets the author itself and nulls a deleted stamp", async () => {
    const issue = await newIssue();
    const { data: stamp } = await editor.client
      .from("issue_stamps").insert({ project_id: projectId, code: "AB", label: "누수" }).select("id").single();
    const stampId = (stamp as { id: string }).id;
    const { data: updated, error } = await editor.client
      .from("issues").update({ due_date: "2025-03-05", stamp_id: stampId }).eq("id", issue.id).select("stamp_id");
    expect(error).toBeNull();
    expect(updated).toEqual([{ stamp_id: stampId }]);
    const { data: comment } = await reviewer.client
      .from("issue_comments").insert({ issue_id: issue.id, body: "확인" }).select("author, project_id").single();
    expect(comment).toEqual({ author: reviewer.id, project_id: projectId });
    await editor.client.from("issue_stamps").delete().eq("id", stampId);
    const { data: after } = await editor.client.from("issues").select("stamp_id").eq("id", issue.id).single();
    expect(after).toEqual({ stamp_id: null });
    const { data: due } = await editor.client.from("issue_activity").select("kind, to_val").eq("issue_id", issue.id).eq("kind", "due");
    expect(due).toEqual([{ kind: "due", to_val: "2025-03-05" }]);
  });

  it("takes a reviewer's photo and removes its object with the issue", async () => {
    const issue = await newIssue();
    const path = `${projectId}/issue_${issue.id}__${crypto.randomUUID()}.jpg`;
    const upload = await reviewer.client.storage.from("drawings").upload(path, jpeg());
    expect(upload.error).toBeNull();
    const { data: photo, error } = await reviewer.client
      .from("issue_photos").insert({ issue_id: issue.id, storage_path: path, phase: "before" }).select("project_id").single();
    expect(error).toBeNull();
    expect(photo).toEqual({ project_id: projectId });
    const { data: gone } = await editor.client.from("issues").delete().eq("id", issue.id).select("id");
    expect(gone).toEqual([{ id: issue.id }]);
    expect(await server.sql(`select count(*) from storage.objects where name = '${path}'`)).toBe("0");
  });
});

describe("issue service", () => {
  it("lists more than one page of issues whole, in number order", async () => {
    const big = await createProject(owner, [[viewer, "viewer"]], server);
    const sheet = await createSheet(owner, big);
    await server.sql(
      `insert into public.issues (project_id, number, title, chain_id, sheet_id, page_index, pin_x, pin_y)
       select '${big}', n, 'issue ' || n, '${sheet}', '${sheet}', 0, 1, 1 from generate_series(1, 1200) n`,
    );
    const listed = await listIssues(viewer.client, big);
    expect(listed).toHaveLength(1200);
    expect(listed.map((issue) => issue.number)).toEqual(Array.from({ length: 1200 }, (_, i) => i + 1));
    expect(await listIssuesForProjects(viewer.client, [big, otherProjectId])).toHaveLength(1200);
    expect(await listIssuesForProjects(viewer.client, [big], { recentLimit: 5 })).toHaveLength(5);
  });

  it("reports a patch or delete that reached no row as refused", async () => {
    const issue = await newIssue();
    await expect(updateIssue(viewer.client, issue.id, { title: "바뀜" })).rejects.toThrow(ISSUE_WRITE_REFUSED);
    await expect(deleteIssue(reviewer.client, issue.id)).rejects.toThrow(ISSUE_WRITE_REFUSED);
    await expect(updateIssue(editor.client, issue.id, { title: "바뀜" })).resolves.toBeUndefined();
  });

  it("uploads a photo through the service with the server's own columns", async () => {
    const issue = await newIssue();
    const file = new File([new Uint8Array([0xff, 0xd8, 0xff, 0xd9])], "site.jpg", { type: "image/jpeg" });
    const row = await uploadIssuePhoto(reviewer.client, projectId, issue.id, file, "균열 부위", "after");
    expect(row).toMatchObject({ issue_id: issue.id, project_id: projectId, added_by: reviewer.id, bucket: "drawings", phase: "after" });
    const { data } = await viewer.client.storage.from("drawings").download(row.storage_path);
    expect(data?.size).toBe(4);
  });

  it("tallies photos per issue by phase", async () => {
    const issue = await newIssue();
    for (const phase of ["before", "after", null, "after"]) {
      const path = `${projectId}/issue_${issue.id}__${crypto.randomUUID()}.jpg`;
      await reviewer.client.storage.from("drawings").upload(path, jpeg());
      const { error } = await reviewer.client.from("issue_photos").insert({ issue_id: issue.id, storage_path: path, phase });
      expect(error).toBeNull();
    }
    const tally = await countIssuePhotosByIssue(viewer.client, projectId);
    expect(tally.get(issue.id)).toEqual({ total: 4, before: 1, after: 2 });
  });
});
