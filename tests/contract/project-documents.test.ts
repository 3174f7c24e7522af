// Project documents and project facts against the real server: who may store and list a
// document, which files the bucket takes, and who may set a fact.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { documentPath, listProjectDocuments, uploadProjectDocument } from "../../web/projects/documents/documents-service";
import { startServer, type TestServer } from "./harness";

let server: TestServer;
const people: Record<string, { id: string; client: SupabaseClient }> = {};
let projectId: string;

async function person(name: string) {
  const client = server.client();
  const { data, error } = await client.auth.signUp({ email: `${name}-${Date.now()}@example.com`, password: "pass-word-1" });
  if (error || !data.user) throw new Error(`sign-up of ${name} failed: ${error?.message}`);
  people[name] = { id: data.user.id, client };
}

const pdf = (text = "%PDF-1.4 doc") => new File([text], "구조계산서.pdf", { type: "application/pdf" });

beforeAll(async () => {
  server = await startServer();
  for (const name of ["owner", "editor", "reviewer", "viewer", "stranger"]) await person(name);
  const { data, error } = await people.owner!.client.from("projects").insert({ name: "Docs" }).select("id").single();
  if (error) throw new Error(error.message);
  projectId = (data as { id: string }).id;
  const rows = ["editor", "reviewer", "viewer"].map((role) => `('${projectId}', '${people[role]!.id}', '${role}', 'active')`);
  await server.sql(`insert into public.project_members (project_id, user_id, role, status) values ${rows.join(", ")}`);
});
afterAll(async () => {
  await server?.stop();
});

describe("project documents", () => {
  it("lets a reviewer store and list a document; the owner reads it back", async () => {
    const doc = await uploadProjectDocument(people.reviewer!.client, projectId, pdf(), { title: "구조계산서", kind: "구조계산서" });
    expect(doc).toMatchObject({ group_id: doc.id, file_type: "pdf", file_size: 12, is_current: true, storage_path: documentPath(projectId, doc.id, "pdf") });
    expect((await listProjectDocuments(people.owner!.client, projectId)).map((d) => d.id)).toEqual([doc.id]);
    const { data } = await people.owner!.client.storage.from("drawings").download(doc.storage_path);
    expect(await data!.text()).toBe("%PDF-1.4 doc");
  });

  it("refuses a viewer, a stranger, another extension and an overwrite", async () => {
    const bucket = (who: string) => people[who]!.client.storage.from("drawings");
    const fresh = (ext: string) => documentPath(projectId, crypto.randomUUID(), ext);
    expect((await bucket("viewer").upload(fresh("pdf"), pdf())).error).not.toBeNull();
    expect((await bucket("stranger").upload(fresh("pdf"), pdf())).error).not.toBeNull();
    expect((await bucket("reviewer").upload(fresh("zip"), pdf())).error).not.toBeNull();
    const path = fresh("pdf");
    expect((await bucket("reviewer").upload(path, pdf("%PDF-1.4 first"))).error).toBeNull();
    expect((await bucket("reviewer").upload(path, pdf("%PDF-1.4 second"), { upsert: true })).error).not.toBeNull();
    expect(await (await bucket("owner").download(path)).data?.text()).toBe("%PDF-1.4 first");
    expect(await server.sql(`select count(*) from storage.objects where name = '${path}'`)).toBe("1");

    const row = (who: string, patch: Record<string, unknown> = {}) => {
      const id = crypto.randomUUID();
      return people[who]!.client.from("project_documents").insert({
        id, group_id: id, project_id: projectId, title: "t", file_name: "t.pdf", storage_path: documentPath(projectId, id, "pdf"), file_type: "pdf", file_size: 1, ...patch,
      });
    };
    expect((await row("viewer")).error).not.toBeNull();
    expect((await row("stranger")).error).not.toBeNull();
    expect((await row("reviewer", { file_type: "zip" })).error).not.toBeNull();
    expect((await row("reviewer", { storage_path: `${projectId}/elsewhere.pdf` })).error).not.toBeNull();
    expect((await people.stranger!.client.from("project_documents").select("id").eq("project_id", projectId)).data).toEqual([]);
  });

  it("leaves no file behind when the row is refused, and keeps files a row names", async () => {
    const reviewer = people.reviewer!.client;
    await expect(uploadProjectDocument(reviewer, projectId, pdf(), { title: "x".repeat(301), kind: null })).rejects.toThrow();
    expect(await server.sql(`select count(*) from public.project_documents where title like 'xxx%'`)).toBe("0");
    const [named] = await listProjectDocuments(reviewer, projectId);
    await reviewer.storage.from("drawings").remove([named!.storage_path]);
    const orphans = await server.sql(
      `select count(*) from storage.objects o where o.name like '${projectId}/doc_%' and not exists (select 1 from public.project_documents d where d.storage_path = o.name)`,
    );
    // The overwrite test's lone file stays: only its uploader takes files back, and only on a refused row.
    expect(orphans).toBe("1");
    expect(await server.sql(`select count(*) from storage.objects where name = '${named!.storage_path}'`)).toBe("1");
  });
});

describe("project facts", () => {
  it("lists the type's fields and lets owners and editors set them, nobody else", async () => {
    const owner = people.owner!.client;
    expect((await owner.from("projects").update({ project_type: "공동주택" }).eq("id", projectId)).error).toBeNull();
    const set = (who: string, key: string, value: string | null, empty = false) =>
      people[who]!.client.rpc("set_project_info_value", { p_project: projectId, p_field_key: key, p_value: value, p_confirmed_empty: empty });
    expect((await set("owner", "households", " 1,200 ")).error).toBeNull();
    expect((await set("editor", "structure", null, true)).error).toBeNull();
    expect((await set("reviewer", "households", "9")).error).not.toBeNull();
    expect((await set("stranger", "households", "9")).error).not.toBeNull();
    expect((await set("owner", "no_such_field", "9")).error).not.toBeNull();

    const { data } = await people.viewer!.client
      .from("project_info_current").select("field_key, value, confirmed_empty, updated_at").eq("project_id", projectId).order("sort_order");
    const facts = data as { field_key: string; value: string | null; confirmed_empty: boolean; updated_at: string | null }[];
    expect(facts.length).toBe(8);
    expect(facts.find((f) => f.field_key === "households")).toMatchObject({ value: "1,200", confirmed_empty: false });
    expect(facts.find((f) => f.field_key === "structure")).toMatchObject({ value: null, confirmed_empty: true });
    expect(facts.find((f) => f.field_key === "buildings")?.updated_at).toBeNull();
    expect((await people.stranger!.client.from("project_info_current").select("field_key").eq("project_id", projectId)).data).toEqual([]);

    // Report forms take the facts that have a value, labelled and with their unit.
    const labels = await people.viewer!.client.from("project_info_doc_fill").select("doc_label, value").eq("project_id", projectId);
    expect(labels.data).toEqual([{ doc_label: "세대수", value: "1,200 세대" }]);
    expect((await people.stranger!.client.from("project_info_doc_fill").select("value").eq("project_id", projectId)).data).toEqual([]);
  });
});
