// Projects, members, invitations and drawing uploads through the web client's projects
// service against the real server: what the scan gate, row-level security and the
// procedures allow, and what a failed step leaves behind.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { ApiError } from "../../web/core/diag/api-error";
import { createMarkupSerializer, PUBLISH_ONLY_KEYS } from "../../web/markups/pdf/serializer";
import { createMarkupService } from "../../web/markups/service";
import {
  acceptInvitation,
  acceptInvitationById,
  createInvitation,
  createProject,
  createProjectFolder,
  createVersionSet,
  deleteProjectFolder,
  listProjectFolders,
  listVersionSets,
  renameProjectFolder,
  setSheetCalibration,
  deleteProjectWithFiles,
  deleteSheet,
  downloadSheetFile,
  ensureSheetThumbnail,
  SheetThumbnailCache,
  fetchPut,
  issueInvitationLink,
  leaveProject,
  listMyPendingInvitations,
  listSheetVersions,
  loadProjects,
  lockSheet,
  moveProjectToFolder,
  saveSheetPdf,
  transferProjectOwnership,
  updateProject,
  updateSheet,
  uploadSheetVersion,
  type SheetView,
} from "../../web/projects/service";
import { startServer, type TestServer } from "./harness";
import { rect } from "./markups-fixture";
import { JPEG_BYTES, TEST_VIRUS, fileOf, hex, pdfBytes, rows, signedUp, type Person } from "./projects-fixture";

const MAX_OBJECT_BYTES = 2 * 1024 * 1024;

let server: TestServer;
let signatures: string;
let alice: Person; // owner
let erin: Person; // editor
let vic: Person; // viewer
let sam: Person; // stranger
let projectId: string;

// Thumbnails are started by hand where a test wants them.
const deps = { put: fetchPut, ensureThumbnail: () => {} };
const upload = (who: Person, file: File, options = {}, project = projectId) =>
  uploadSheetVersion(who.client, project, file, options, undefined, deps);

async function join_(owner: Person, who: Person, role: string, project = projectId): Promise<void> {
  const invitation = await createInvitation(owner.client, project, who.email, role);
  await acceptInvitation(who.client, invitation.token!);
}

async function chain(sheetNo: string, project = projectId): Promise<string[]> {
  return rows(server, `select version_no || ':' || is_current || ':' || coalesce(storage_path, '-') from public.sheets
    where project_id = '${project}' and sheet_no = '${sheetNo}' order by version_no`);
}

async function storedBytes(path: string): Promise<Uint8Array> {
  const [version] = await rows(server, `select version from storage.objects where bucket_id = 'drawings' and name = '${path}'`);
  return new Uint8Array(await readFile(join(server.dataDir, "storage", "drawings", version!)));
}

async function scanCall(who: Person, body: Record<string, string>) {
  return who.client.functions.invoke("upload-scan", { body });
}

beforeAll(async () => {
  signatures = await mkdtemp(join(tmpdir(), "norvane-signatures-"));
  await writeFile(join(signatures, "test.ndb"), `Norvane.Test.Eicar:0:*:${hex(TEST_VIRUS)}\n`);
  server = await startServer({
    env: { NORVANE_SCAN_SIGNATURES_DIR: signatures, NORVANE_STORAGE_MAX_OBJECT_BYTES: String(MAX_OBJECT_BYTES) },
  });
  [alice, erin, vic, sam] = (await Promise.all(["alice", "erin", "vic", "sam"].map((n) => signedUp(server, n)))) as [Person, Person, Person, Person];
  projectId = (await createProject(alice.client, alice, { name: "한빛 타워", site: "서울" })).id;
  await join_(alice, erin, "editor");
  await join_(alice, vic, "viewer");
}, 60_000);
afterAll(async () => {
  await server?.stop();
  if (signatures) await rm(signatures, { recursive: true, force: true });
});

describe("uploads", () => {
  it("numbers versions, copies the head's metadata and makes each published version current", async () => {
    const v1 = await upload(alice, fileOf(await pdfBytes(2), "A-101.pdf"), { setName: "구조" });
    expect(v1).toMatchObject({ versionNo: 1, isCurrent: true, pageCount: 2, set: "구조", scanStatus: "clean", sheetNo: "A-101" });
    expect(v1.storagePath).toBe(`${projectId}/${v1.id}__v1.pdf`);
    await updateSheet(alice.client, v1.id, { code: "S-1", discipline: "구조", floor: "1F", zone: "A" });

    const bytes = await pdfBytes(3);
    const v2 = await upload(erin, fileOf(bytes, "A-101.pdf"));
    expect(v2).toMatchObject({ versionNo: 2, isCurrent: true, code: "S-1", discipline: "구조", floor: "1F", zone: "A", set: "구조", pageCount: 3 });
    expect(await rows(server, `select superseded_by from public.sheets where id = '${v1.id}'`)).toEqual([v2.id]);
    expect((await listSheetVersions(vic.client, projectId, "A-101")).map((v) => [v.versionNo, v.isCurrent])).toEqual([
      [2, true],
      [1, false],
    ]);
    const file = await downloadSheetFile(vic.client, v2);
    expect(file?.name).toBe("A-101.pdf");
    expect(new Uint8Array(await file!.arrayBuffer())).toEqual(bytes);
  });

  it("gives two uploads racing into one chain the next two numbers, one current", async () => {
    const file = fileOf(await pdfBytes(), "A-101.pdf");
    const both = await Promise.all([upload(alice, file), upload(erin, file)]);
    expect(both.map((s) => s.versionNo).sort()).toEqual([3, 4]);
    const states = await chain("A-101");
    expect(states.filter((s) => s.includes(":true:"))).toHaveLength(1);
  });

  it("refuses a locked head and writes nothing", async () => {
    const head = await upload(alice, fileOf(await pdfBytes(), "L-1.pdf"));
    await lockSheet(alice.client, head.id, true);
    const before = await rows(server, "select count(*) from storage.objects");
    await expect(upload(erin, fileOf(await pdfBytes(), "L-1.pdf"))).rejects.toMatchObject({ code: "sheetUploadLocked" });
    expect(await chain("L-1")).toHaveLength(1);
    expect(await rows(server, "select count(*) from storage.objects")).toEqual(before);
  });

  it.each([
    ["the anti-virus test file inside a PDF", async () => fileOf(await pdfBytes(1, `\n${TEST_VIRUS}\n`), "V-1.pdf"), "uploadSecurityRejected"],
    ["JPEG bytes named as a PDF", async () => fileOf(JPEG_BYTES, "V-2.pdf"), "uploadSecurityRejected"],
    ["a file past the size limit", async () => fileOf(new Uint8Array(MAX_OBJECT_BYTES + 1).fill(37), "V-3.pdf"), "uploadHttpFailed"],
  ])("rejects %s and leaves neither row nor file", async (_name, make, code) => {
    const file = await make();
    const sheetNo = file.name.replace(".pdf", "");
    const error = await upload(alice, file).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect((error as ApiError).code).toBe(code);
    expect(await chain(sheetNo)).toEqual([]);
    expect(await rows(server, "select name from storage.objects where name like 'quarantine/%'")).toEqual([]);
  });

  it("stores a JPEG under a .pdf name with its own type and bakes nothing into it", async () => {
    const v1 = await upload(alice, fileOf(JPEG_BYTES, "photo.jpg", "image/jpeg"));
    expect(v1.storagePath).toMatch(/__v1\.pdf$/);
    expect(v1.fileType).toBe("jpg");
    const markup = rect({ visibility: "published" });
    const markups = createMarkupService(alice.client);
    await markups.persistMarkups(v1.id, projectId, [markup], alice.id);
    await markups.publishMarkupsByAnn(v1.id, [markup.id], true);
    const v2 = await upload(alice, fileOf(JPEG_BYTES, "photo.jpg", "image/jpeg"), { carryForward: true });
    expect(await rows(server, `select count(*) from public.markups where sheet_id = '${v2.id}'`)).toEqual(["1"]);
    expect(await storedBytes(v2.storagePath!)).toEqual(JPEG_BYTES);
  });

  it("bakes carried published markups into the new version without their authors, so the file stays editable anywhere", async () => {
    const v1 = await upload(alice, fileOf(await pdfBytes(), "B-1.pdf"));
    const markup = rect();
    const markups = createMarkupService(alice.client);
    await markups.persistMarkups(v1.id, projectId, [markup], alice.id);
    await markups.publishMarkupsByAnn(v1.id, [markup.id], true);
    const v2 = await upload(alice, fileOf(await pdfBytes(), "B-1.pdf"), { carryForward: true });
    const { annotations } = await createMarkupSerializer().deserialize(await storedBytes(v2.storagePath!));
    expect(annotations.map((m) => m.id)).toEqual([markup.id]);
    for (const key of PUBLISH_ONLY_KEYS) expect(annotations[0]).not.toHaveProperty(key);
  });

  it("carries published markups forward and leaves an encrypted PDF as uploaded", async () => {
    const dir = await mkdtemp(join(tmpdir(), "norvane-enc-"));
    try {
      await writeFile(join(dir, "plain.pdf"), await pdfBytes());
      execFileSync("qpdf", ["--encrypt", "", "owner-pw", "256", "--", join(dir, "plain.pdf"), join(dir, "locked.pdf")]);
      const encrypted = new Uint8Array(await readFile(join(dir, "locked.pdf")));
      const v1 = await upload(alice, fileOf(encrypted, "E-1.pdf"));
      const markup = rect();
      const markups = createMarkupService(alice.client);
      await markups.persistMarkups(v1.id, projectId, [markup], alice.id);
      await markups.publishMarkupsByAnn(v1.id, [markup.id], true);
      const v2 = await upload(alice, fileOf(encrypted, "E-1.pdf"), { carryForward: true });
      expect(await rows(server, `select ann_id from public.markups where sheet_id = '${v2.id}'`)).toEqual([markup.id]);
      expect(await storedBytes(v2.storagePath!)).toEqual(encrypted);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  it("makes the previous version current again and removes file and row when carry-forward fails", async () => {
    const v1 = await upload(alice, fileOf(await pdfBytes(), "C-1.pdf"));
    const objects = `select count(*) from storage.objects where name like '${projectId}/%'`;
    const before = await rows(server, objects);
    const original = await server.sql("select pg_get_functiondef('public.carry_forward_markups(uuid,uuid)'::regprocedure)");
    await server.sql(`create or replace function public.carry_forward_markups(p_from_sheet uuid, p_to_sheet uuid) returns integer
      language plpgsql as $$ begin raise exception 'carry-forward broke'; end $$`);
    try {
      await expect(upload(alice, fileOf(await pdfBytes(), "C-1.pdf"), { carryForward: true })).rejects.toThrow("carry-forward broke");
    } finally {
      await server.sql(original);
    }
    expect(await chain("C-1")).toEqual([`1:true:${v1.storagePath}`]);
    expect(await rows(server, objects)).toEqual(before);
  });

  it("scans what clients write over a version's file or thumbnail, and refuses a locked one", async () => {
    const sheet = await upload(alice, fileOf(await pdfBytes(), "W-1.pdf"));
    const baked = await pdfBytes(2);
    await saveSheetPdf(erin.client, sheet, baked);
    expect(await storedBytes(sheet.storagePath!)).toEqual(baked);
    await expect(saveSheetPdf(erin.client, sheet, JPEG_BYTES)).rejects.toThrow(/upload scan \(type_mismatch\)/);
    await expect(saveSheetPdf(erin.client, sheet, await pdfBytes(1, `\n${TEST_VIRUS}\n`))).rejects.toThrow(/infected/);
    const thumbnail = `${projectId}/thumb_${sheet.id}.jpg`;
    await expect(refused(erin.client.storage.from("drawings").upload(thumbnail, new Blob([baked as Uint8Array<ArrayBuffer>])))).rejects.toThrow();
    await refused(erin.client.storage.from("drawings").upload(thumbnail, new Blob([JPEG_BYTES]), { upsert: true, contentType: "image/jpeg" }));
    await refused(vic.client.storage.from("drawings").upload(thumbnail, new Blob([JPEG_BYTES]), { upsert: true })).then(
      () => expect.unreachable("a viewer wrote a thumbnail"),
      () => {},
    );
    await lockSheet(alice.client, sheet.id, true);
    await expect(saveSheetPdf(erin.client, sheet, baked)).rejects.toThrow();
    expect(await storedBytes(sheet.storagePath!)).toEqual(baked);
  });

  it("hands out single-use quarantine URLs and sweeps what closed tabs abandon", async () => {
    const { data: row } = await alice.client.from("sheets").insert({ project_id: projectId, name: "S", sheet_no: "SWEEP" }).select("*").single();
    const path = `${projectId}/${row.id}__v1.pdf`;
    const { data: grant } = await scanCall(alice, { action: "authorize", sheet_id: row.id, real_path: path });
    const form = () => {
      const body = new FormData();
      body.append("", new Blob([new TextEncoder().encode("%PDF-1.4\n")]));
      return body;
    };
    expect((await fetchPut(grant.signedUrl, form(), { "x-upsert": "false" }, () => {})).status).toBe(200);
    expect((await fetchPut(grant.signedUrl, form(), { "x-upsert": "true" }, () => {})).status).toBeGreaterThanOrEqual(400);
    await server.sql("select public.sweep_abandoned_uploads(interval '0 seconds')");
    expect(await chain("SWEEP")).toEqual([]);
    expect(await rows(server, "select name from storage.objects where name like 'quarantine/%'")).toEqual([]);
  });

  it("refuses to delete a drawing that RFIs or submittals are pinned to, on any of its versions", async () => {
    const v1 = await upload(alice, fileOf(await pdfBytes(), "D-2.pdf"));
    const v2 = await upload(alice, fileOf(await pdfBytes(), "D-2.pdf"));
    const pin = { p_project: projectId, p_page: 0, p_x: 0.5, p_y: 0.5 };
    const rfi = await alice.client.rpc("create_rfi_v2", { ...pin, p_subject: "벽체 두께", p_sheet: v2.id });
    const submittal = await alice.client.rpc("create_submittal", { ...pin, p_title: "창호 시공도", p_sheet: v1.id });
    expect([rfi.error, submittal.error]).toEqual([null, null]);
    const refused = deleteSheet(erin.client, projectId, v1);
    await expect(refused).rejects.toMatchObject({ code: "sheetDeleteBlockedByDeps" });
    expect(((await refused.catch((error: ApiError) => error)) as ApiError).payload?.deps).toBe("정보요청 1건·제출물 1건");
    expect(await chain("D-2")).toHaveLength(2);

    await server.sql(`delete from public.rfis where project_id = '${projectId}'; delete from public.submittal_items where project_id = '${projectId}'`);
    await deleteSheet(erin.client, projectId, v1);
    expect(await chain("D-2")).toEqual([]);
  });

  it("keeps a chain with a locked version whole and deletes an unlocked one with its files", async () => {
    const v1 = await upload(alice, fileOf(await pdfBytes(), "D-1.pdf"));
    await upload(alice, fileOf(await pdfBytes(), "D-1.pdf"));
    await lockSheet(alice.client, v1.id, true);
    await expect(deleteSheet(erin.client, projectId, v1)).rejects.toMatchObject({ code: "sheetDeleteLocked" });
    expect(await chain("D-1")).toHaveLength(2);
    await lockSheet(alice.client, v1.id, false);
    const versions = await rows(server, `select version from storage.objects where name like '${projectId}/%' and name in
      (select storage_path from public.sheets where sheet_no = 'D-1')`);
    await deleteSheet(erin.client, projectId, v1);
    expect(await chain("D-1")).toEqual([]);
    await expect.poll(() => versions.filter((v) => existsSync(join(server.dataDir, "storage", "drawings", v)))).toEqual([]);
  });
});

describe("refusals", () => {
  let pending: SheetView | null = null;
  let pendingPath = "";
  beforeAll(async () => {
    const { data } = await alice.client.from("sheets").insert({ project_id: projectId, name: "P", sheet_no: "PEND" }).select("*").single();
    pending = data as SheetView;
    pendingPath = `${projectId}/${(data as { id: string }).id}__v1.pdf`;
    await scanCall(alice, { action: "authorize", sheet_id: pending!.id, real_path: pendingPath });
  });

  const invitationRow = async (email: string) => (await createInvitation(alice.client, projectId, email, "viewer")).token!;

  it.each<[string, () => Promise<unknown>]>([
    ["a stranger uploads", async () => upload(sam, fileOf(await pdfBytes(), "X.pdf"))],
    ["a viewer uploads", async () => upload(vic, fileOf(await pdfBytes(), "X.pdf"))],
    ["an editor locks a drawing", () => lockSheet(erin.client, pending!.id, true)],
    ["an editor hands the project over", () => transferProjectOwnership(erin.client, projectId, erin.id)],
    ["an editor invites", () => createInvitation(erin.client, projectId, "x@example.com", "viewer")],
    ["an invitation as owner", () => createInvitation(alice.client, projectId, "x@example.com", "owner")],
    ["an invitation sent to another address", async () => acceptInvitation(sam.client, await invitationRow("someone@example.com"))],
    [
      "an expired invitation",
      async () => {
        const token = await invitationRow(sam.email);
        await server.sql(`update public.invitations set expires_at = now() - interval '1 second' where email = '${sam.email}'`);
        return acceptInvitation(sam.client, token);
      },
    ],
    [
      "an invitation accepted twice",
      async () => {
        const other = await signedUp(server, "twice");
        const token = await invitationRow(other.email);
        await acceptInvitation(other.client, token);
        return acceptInvitation(other.client, token);
      },
    ],
    ["a direct write to a version's file", () => refused(erin.client.storage.from("drawings").upload(pendingPath, new Blob(["%PDF-1.4"])))],
    ["a tampered real_path", () => refused(scanCall(erin, { action: "authorize", sheet_id: pending!.id, real_path: `${projectId}/evil.pdf` }))],
    ["promoting another's upload", () => refused(scanCall(erin, { action: "promote", sheet_id: pending!.id, real_path: pendingPath }))],
    ["writing a server-owned column", () => refused(erin.client.from("sheets").update({ scan_status: "clean", is_current: true }).eq("id", pending!.id))],
    [
      "a project into someone else's folder",
      async () => moveProjectToFolder(alice.client, projectId, (await createProjectFolder(sam.client, "mine")).id),
    ],
    ["adding a member directly", () => refused(alice.client.from("project_members").insert({ project_id: projectId, user_id: sam.id, role: "viewer" }))],
    ["making a member owner", () => refused(alice.client.from("project_members").update({ role: "owner" }).eq("project_id", projectId).eq("user_id", erin.id))],
    ["a stranger reads a drawing file", async () => downloadSheetFile(sam.client, (await listSheetVersions(alice.client, projectId, "A-101"))[0]! as never)],
  ])("refuses %s", async (_name, attempt) => {
    await expect(attempt()).rejects.toThrow();
  });

  it("ignores server-owned values on insert and silently keeps what only the owner may change", async () => {
    const { data } = await erin.client
      .from("sheets")
      .insert({ project_id: projectId, name: "N", sheet_no: "A-101", version_no: 99, is_current: true })
      .select("version_no, is_current, scan_status")
      .single();
    expect(data).toEqual({ version_no: 5, is_current: false, scan_status: "pending" });
    await updateProject(erin.client, projectId, { name: "taken over" });
    await leaveProject(alice.client, projectId);
    expect(await rows(server, `select name from public.projects where id = '${projectId}'`)).toEqual(["한빛 타워"]);
    expect(await rows(server, `select role from public.project_members where project_id = '${projectId}' and user_id = '${alice.id}'`)).toEqual(["owner"]);
    expect(await loadProjects(sam.client, sam)).toEqual([]);
  });
});

function throwIfError(answer: { error: unknown }): void {
  if (answer.error) throw answer.error;
}

async function refused(answer: PromiseLike<{ error: unknown }>): Promise<void> {
  throwIfError(await answer);
}

describe("members and invitations", () => {
  it("lists members and pending invitations, with names from the identities", async () => {
    await createInvitation(alice.client, projectId, "  Guest@Partner.co.kr ", "reviewer");
    const [mine] = await loadProjects(alice.client, alice);
    expect(mine).toMatchObject({ id: projectId, myRole: "owner", site: "서울", color: "#0e9f6e" });
    const byEmail = Object.fromEntries(mine!.members.map((m) => [m.email, m]));
    expect(byEmail[alice.email]).toMatchObject({ name: "alice", role: "owner", status: "active", initial: "A" });
    expect(byEmail[erin.email]).toMatchObject({ name: "erin", role: "editor", status: "active" });
    expect(byEmail["guest@partner.co.kr"]).toMatchObject({ name: "guest", org: "partner.co.kr", status: "invited", role: "reviewer" });
    expect(mine!.sheets.every((s) => s.isCurrent)).toBe(true);
    const [theirs] = await loadProjects(vic.client, vic);
    expect(theirs!.myRole).toBe("viewer");
  });

  it("mails the invitee a working link, issues copy links and lets the invitee accept from the banner", async () => {
    const ivan = await signedUp(server, "ivan");
    const invitation = await createInvitation(alice.client, projectId, ivan.email.toUpperCase(), "editor");
    await expect.poll(async () => (await server.outbox()).filter((m) => m.to === ivan.email).length).toBe(1);
    const mail = (await server.outbox()).find((m) => m.to === ivan.email)!;
    const mailed = new URL(mail.text.match(/https?:\/\/\S+/)![0]);
    expect(mailed.origin).toBe(server.webOrigin);
    expect(mailed.pathname).toBe(`/invite/${projectId}`);
    const copied = await issueInvitationLink(alice.client, invitation.id);
    expect(copied).not.toBe(mailed.searchParams.get("token"));
    expect(await rows(server, `select count(*) from public.invitations where token is not null`)).toEqual(["0"]);

    // The invitee reads neither the project nor alice's account, yet the banner names both.
    const banner = await listMyPendingInvitations(ivan.client);
    expect(banner).toMatchObject([{ id: invitation.id, project_id: projectId, project_name: "한빛 타워", inviter_name: "alice", role: "editor" }]);
    expect(await listMyPendingInvitations(sam.client)).toEqual([]);
    expect(await acceptInvitationById(ivan.client, invitation.id)).toBe(projectId);
    await expect(acceptInvitation(ivan.client, mailed.searchParams.get("token")!)).rejects.toThrow();
    expect(await rows(server, `select role from public.project_members where user_id = '${ivan.id}'`)).toEqual(["editor"]);
  });

  it("keeps folders private, updates settings, orders version sets and merges calibrations by page", async () => {
    const folder = await createProjectFolder(alice.client, "  현장 A  ");
    expect(folder.name).toBe("현장 A");
    await renameProjectFolder(alice.client, folder.id, " 현장 B ");
    expect((await listProjectFolders(sam.client)).map((f) => f.id)).not.toContain(folder.id);
    expect((await listProjectFolders(alice.client)).map((f) => f.name)).toEqual(["현장 B"]);
    await moveProjectToFolder(alice.client, projectId, folder.id);
    await updateProject(alice.client, projectId, { site: "부산", favorite: true, projectType: "apartment", lat: 35.1, lng: 129.0 });
    const [view] = (await loadProjects(alice.client, alice, { backfillThumbnail: () => {} })).filter((p) => p.id === projectId);
    expect(view).toMatchObject({ site: "부산", favorite: true, projectType: "apartment", folderId: folder.id, lat: 35.1, lng: 129 });
    await deleteProjectFolder(alice.client, folder.id);
    expect(await rows(server, `select folder_id is null from public.projects where id = '${projectId}'`)).toEqual(["t"]);

    await createVersionSet(erin.client, projectId, "착공도", "2026-01-10");
    await createVersionSet(erin.client, projectId, "실시설계", "2026-02-01");
    await createVersionSet(erin.client, projectId, "미정");
    expect((await listVersionSets(vic.client, projectId)).map((v) => v.name)).toEqual(["실시설계", "착공도", "미정"]);
    const other = (await createProject(sam.client, sam, { name: "other" })).id;
    const foreignSet = await createVersionSet(sam.client, other, "theirs");
    await expect(upload(alice, fileOf(await pdfBytes(), "VS-1.pdf"), { versionSetId: foreignSet.id })).rejects.toThrow();

    const sheet = (await listSheetVersions(alice.client, projectId, "A-101"))[0]!;
    await setSheetCalibration(erin.client, sheet.id, 0, { pdfPointsPerMm: 2 });
    await setSheetCalibration(erin.client, sheet.id, 1, { pdfPointsPerMm: 3 });
    await setSheetCalibration(erin.client, sheet.id, 0, null);
    await expect(setSheetCalibration(vic.client, sheet.id, 0, { pdfPointsPerMm: 9 })).rejects.toThrow();
    expect(await rows(server, `select calibration from public.sheets where id = '${sheet.id}'`)).toEqual(['{"1": {"pdfPointsPerMm": 3}}']);
  });

  it("hands a project to an active member in one step", async () => {
    const other = (await createProject(alice.client, alice, { name: "transfer" })).id;
    await join_(alice, erin, "viewer", other);
    await expect(transferProjectOwnership(alice.client, other, sam.id)).rejects.toThrow();
    await transferProjectOwnership(alice.client, other, erin.id);
    expect(await rows(server, `select owner_id from public.projects where id = '${other}'`)).toEqual([erin.id]);
    expect(await rows(server, `select user_id || ':' || role from public.project_members where project_id = '${other}' order by role`)).toEqual(
      [`${alice.id}:editor`, `${erin.id}:owner`],
    );
  });

  it("stores a rendered thumbnail, points the row at it and shows it as the project's cover", async () => {
    const covered = (await createProject(alice.client, alice, { name: "covers" })).id;
    const sheet = await upload(alice, fileOf(await pdfBytes(), "T-1.pdf"), {}, covered);
    const jpeg = `data:image/jpeg;base64,${Buffer.from(JPEG_BYTES).toString("base64")}`;
    const cache = new SheetThumbnailCache({ download: (s, c) => downloadSheetFile(c ?? null, s), render: async () => jpeg });
    await ensureSheetThumbnail(alice.client, covered, sheet, { cache });
    expect(await rows(server, `select thumbnail_path from public.sheets where id = '${sheet.id}'`)).toEqual([`${covered}/thumb_${sheet.id}.jpg`]);
    const mine = (await loadProjects(alice.client, alice, { backfillThumbnail: () => {} })).find((p) => p.id === covered)!;
    const cover = await fetch(mine.coverUrl!);
    expect(new Uint8Array(await cover.arrayBuffer())).toEqual(JPEG_BYTES);
  });

  it("deletes a project with its 150 objects, leaving none on disk", async () => {
    const doomed = (await createProject(alice.client, alice, { name: "doomed" })).id;
    const service = createClient(server.apiUrl, server.serviceKey, { auth: { persistSession: false }, realtime: { transport: WebSocket as never } });
    for (let batch = 0; batch < 150; batch += 10) {
      await Promise.all(
        Array.from({ length: 10 }, (_, i) =>
          service.storage.from("drawings").upload(`${doomed}/doc_${batch + i}.txt`, new Blob([`file ${batch + i}`])).then(throwIfError),
        ),
      );
    }
    const versions = await rows(server, `select version from storage.objects where name like '${doomed}/%'`);
    expect(versions).toHaveLength(150);
    await expect(deleteProjectWithFiles(erin.client, doomed)).rejects.toMatchObject({ code: "projectDeleteDenied" });
    await deleteProjectWithFiles(alice.client, doomed);
    expect(await rows(server, `select count(*) from storage.objects where name like '${doomed}/%'`)).toEqual(["0"]);
    await expect.poll(() => versions.filter((v) => existsSync(join(server.dataDir, "storage", "drawings", v)))).toEqual([]);
  });
});

