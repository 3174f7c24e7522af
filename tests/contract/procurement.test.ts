// Procurement on the server: catalogue rows of one organisation or one person, read-only price
// mirrors, requests for quotation whose numbers, totals and statuses are the server's, and
// supplier quote links that answer once, for one supplier, through the official client.
import { execFile } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import companyKeyCases from "../../web/procurement/company-key.cases.json";
import { searchMaterialPrices } from "../../web/procurement/catalog/search";
import { createMaterial, createSupplier, deleteMaterial, keywordSuppliersWithEmails, listMaterials, suppliersForKeyword } from "../../web/procurement/catalog/service";
import {
  addMarkupComment,
  addRfqLine,
  attachSheet,
  awardQuote,
  createQuoteLink,
  createRfq,
  externalAddMarkupComment,
  externalGetMarkupComments,
  externalGetRfq,
  externalSubmitQuote,
  listQuoteLines,
  listQuoteLinks,
  listQuotes,
  listRfqLines,
  listRfqSuppliers,
  setRfqStatus,
  submitQuote,
  updateRfq,
} from "../../web/procurement/rfq/service";
import { DrawingNoFileError, loadGuestDrawing } from "../../web/procurement/quote/guest-drawing";
import { fetchPut, uploadSheetVersion } from "../../web/projects/service";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createProject, type MarkupPerson, type RoleCast } from "./markups-fixture";
import { fileOf, pdfBytes } from "./projects-fixture";

let server: TestServer;
let cast: RoleCast;
let anon: SupabaseClient;

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "10000", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "10000" } });
  cast = await castOfRoles(server);
  anon = server.client();
}, 60_000);
afterAll(async () => server?.stop());

const ids = (rows: { id: string }[]) => rows.map((r) => r.id).sort();

async function orgOf(person: MarkupPerson, name: string): Promise<string> {
  const { data, error } = await person.client.rpc("create_org", { p_name: name });
  if (error) throw new Error(error.message);
  return data as string;
}

describe("catalogue", () => {
  it("keeps each organisation's rows and each person's own rows apart", async () => {
    const { owner, editor, stranger } = cast;
    const orgA = await orgOf(owner, "A corp");
    const orgB = await orgOf(stranger, "B corp");
    await server.sql(`insert into public.org_members (org_id, user_id, role) values ('${orgA}', '${editor.id}', 'guest')`);
    const a = await createMaterial(owner.client, { orgId: orgA }, { name: "레미콘 25-24-150", default_unit_price: 82000 });
    const mine = await createMaterial(owner.client, { orgId: null }, { name: "개인 자재" });
    const b = await createMaterial(stranger.client, { orgId: orgB }, { name: "B 자재" });
    expect(a.org_id).toBe(orgA);

    expect(ids(await listMaterials(owner.client, { orgId: orgA }))).toEqual([a.id]);
    expect(ids(await listMaterials(owner.client, { orgId: null }))).toEqual([mine.id]);
    expect(await listMaterials(stranger.client, { orgId: orgA })).toEqual([]);
    expect(await listMaterials(editor.client, { orgId: orgA })).toEqual([]);
    expect(ids(await listMaterials(stranger.client, { orgId: orgB }))).toEqual([b.id]);

    // Another organisation, a guest membership: refused; the organisation cannot be moved later.
    await expect(createMaterial(stranger.client, { orgId: orgA }, { name: "x" })).rejects.toThrow();
    await expect(createMaterial(editor.client, { orgId: orgA }, { name: "x" })).rejects.toThrow();
    const moved = await owner.client.from("materials").update({ org_id: orgB, created_by: stranger.id }).eq("id", a.id).select("org_id, created_by").single();
    expect(moved.data).toEqual({ org_id: orgA, created_by: owner.id });
    await expect(deleteMaterial(stranger.client, a.id)).rejects.toThrow("Material not found or already deleted");
  });

  it("refuses blank names, negative prices and unknown disciplines", async () => {
    for (const fields of [{ name: "  " }, { name: "a", default_unit_price: -1 }, { name: "a", discipline: "plumbing" }]) {
      await expect(createMaterial(cast.owner.client, { orgId: null }, fields)).rejects.toThrow();
    }
  });

  it("computes company keys as the web client does", async () => {
    for (const { name, key } of companyKeyCases) {
      const { data } = await cast.owner.client.rpc("company_key", { p_name: name });
      expect(data, name).toBe(key);
    }
  });

  it("serves the mirrors read-only and finds suppliers by keyword and synonym", async () => {
    const { owner, stranger } = cast;
    await server.sql(`
      insert into public.material_catalog (prdct_idnt_no, dtl_prdct_nm, contract_unit_price, unit, corp_nm, mas_yn, supply_region, raw) values
        ('P1', '레미콘 25-24-150', 81000, 'm3', '(주)한빛레미콘', 'Y', '서울', '{"prdctImgUrl":"https://img.example/1.png"}'),
        ('P2', '레미콘 25-21-120', 76000, 'm3', '한빛레미콘', 'N', '경기', '{}'),
        ('P3', '레디믹스트 콘크리트', 79000, 'm3', '가람산업', 'N', '부산', '{}'),
        ('P4', '100%_특수 철물', 5000, 'ea', '철물상사', 'N', '서울', '{}');
      insert into public.facility_price (prdct_idnt_no, prdct_nm, price, unit, discipline, price_kind) values
        ('F1', '레미콘 운반', 12000, 'm3', 'civil', 'market'),
        ('F2', '거푸집', 30000, 'm2', 'architectural', 'facility');
      insert into public.search_synonyms (kw, alias) values ('레미콘', '레디믹스트');`);
    const { error } = await owner.client.from("material_catalog").insert({ dtl_prdct_nm: "forged" });
    expect(error).not.toBeNull();

    const offers = await searchMaterialPrices(owner.client, { search: "레미콘" });
    expect(offers.map((o) => [o.source, o.prdct_idnt_no])).toEqual([
      ["shopping", "P3"],
      ["shopping", "P2"],
      ["shopping", "P1"],
      ["market", "F1"],
    ]);
    expect(offers.find((o) => o.prdct_idnt_no === "P1")?.image_url).toBe("https://img.example/1.png");
    // Only filter characters: the facility prices, unfiltered by name.
    expect((await searchMaterialPrices(owner.client, { search: "(,)" })).map((o) => o.prdct_idnt_no).sort()).toEqual(["F1", "F2"]);

    const orgB = await orgOf(stranger, "B suppliers");
    const theirs = await createSupplier(stranger.client, { orgId: orgB }, { name: "한빛 레미콘 주식회사", email: "b@example.com" });
    const ours = await createSupplier(owner.client, { orgId: null }, { name: "㈜ 한빛레미콘", email: "sales@hanbit.example" });
    const found = await suppliersForKeyword(owner.client, "레미콘");
    expect(found.map((f) => f.corp_nm).sort()).toEqual(["(주)한빛레미콘", "가람산업", "한빛레미콘"]);
    const hanbit = found.filter((f) => f.corp_nm.includes("한빛"));
    expect(hanbit.every((f) => f.matched_supplier_id === ours.id)).toBe(true);
    expect((await suppliersForKeyword(stranger.client, "레미콘")).filter((f) => f.corp_nm.includes("한빛")).every((f) => f.matched_supplier_id === theirs.id)).toBe(true);
    expect((await keywordSuppliersWithEmails(owner.client, "레미콘")).emails).toEqual(new Map([[ours.id, "sales@hanbit.example"]]));
    expect((await keywordSuppliersWithEmails(stranger.client, "레미콘")).emails).toEqual(new Map([[theirs.id, "b@example.com"]]));
    // Wildcards in the keyword match themselves only.
    expect((await suppliersForKeyword(owner.client, "%_")).map((f) => f.corp_nm)).toEqual(["철물상사"]);
  });
});

describe("scripts/load-price-mirror", () => {
  const load = (table: string, name: string, body: string) => {
    const file = join(mkdtempSync(join(tmpdir(), "nv-mirror-")), name);
    writeFileSync(file, body);
    const url = `postgresql://norvane@/postgres?host=${encodeURIComponent(join(server.dataDir, "run"))}`;
    return promisify(execFile)("scripts/load-price-mirror", [table, file], { env: { ...process.env, NORVANE_DATABASE_URL: url } });
  };
  const count = async (table: string) => Number(await server.sql(`select count(*) from public.${table}`));

  it("replaces a mirror with checked rows, and loads nothing from a file with one bad row", async () => {
    await load("facility_price", "prices.csv", 'prdct_idnt_no,prdct_nm,price,unit,vat_included,standard_date\nM1,"Rebar, D13",1200,t,Y,2026-12-01\nM2,Form,"3,000",m2,,\n');
    expect(await server.sql("select prdct_nm || '|' || price || '|' || coalesce(vat_included::text, '-') from public.facility_price order by prdct_idnt_no")).toBe("Rebar, D13|1200|true\nForm|3000|-");
    const before = await count("material_catalog");
    for (const bad of ['{"dtl_prdct_nm":"a","raw":{"prdctImgUrl":"javascript:alert(1)"}}', '{"dtl_prdct_nm":"a","contract_unit_price":"NaN"}', '{"dtl_prdct_nm":"a","raw":[1]}']) {
      await expect(load("material_catalog", "rows.jsonl", `{"dtl_prdct_nm":"fine"}\n${bad}\n`), bad).rejects.toThrow();
    }
    expect(await count("material_catalog")).toBe(before);
  });
});

describe("requests for quotation", () => {
  const draft = { title: "철근 견적", lines: [{ material_name: "철근 D13", qty: 3, unit: "ton" }, { material_name: "결속선", unit: "kg" }], suppliers: [{ name: "A 상사", contact_email: "a@sup.example" }, { name: "B 상사", contact_email: "B@Sup.example " }] };

  it("numbers parallel creations 1 to 20 and refuses viewers and strangers", async () => {
    const projectId = await createProject(cast.owner, [], server);
    const made = await Promise.all(Array.from({ length: 20 }, (_, i) => createRfq(cast.owner.client, projectId, { title: `r${i}` })));
    expect(made.map((m) => m.number).sort((a, b) => a - b)).toEqual(Array.from({ length: 20 }, (_, i) => i + 1));
    await expect(createRfq(cast.viewer.client, cast.projectId, draft)).rejects.toThrow("견적요청을 만들 권한이 없습니다");
    await expect(createRfq(cast.stranger.client, cast.projectId, draft)).rejects.toThrow("project not found");
    await expect(createRfq(cast.owner.client, cast.projectId, { title: "x", lines: [{ material_name: "a", qty: -1 }] })).rejects.toThrow();
  });

  it("lets writers change a draft only, and keeps the server's columns", async () => {
    const { editor, reviewer } = cast;
    const { id } = await createRfq(editor.client, cast.projectId, draft);
    await expect(updateRfq(reviewer.client, id, { title: "by reviewer" })).rejects.toThrow("rfqNotDraft");
    const forged = await addRfqLine(editor.client, id, cast.otherProjectId, { material_name: "extra" });
    expect(forged.project_id).toBe(cast.projectId);
    await expect(attachSheet(editor.client, id, cast.otherSheetId, cast.projectId)).rejects.toThrow();
    await attachSheet(editor.client, id, cast.sheetId, cast.projectId);

    await setRfqStatus(editor.client, id, "sent");
    await expect(updateRfq(editor.client, id, { title: "late" })).rejects.toThrow("rfqNotDraft");
    await expect(addRfqLine(editor.client, id, cast.projectId, { material_name: "late" })).rejects.toThrow();
    await expect(setRfqStatus(editor.client, id, "awarded")).rejects.toThrow("허용되지 않은 상태 전이입니다 (sent → awarded)");
    await expect(setRfqStatus(reviewer.client, id, "void")).rejects.toThrow("이 상태 전이 권한이 없습니다");
  });

  it("recomputes quote totals from the request's quantities and awards exactly one quote", async () => {
    const { owner } = cast;
    const { id } = await createRfq(owner.client, cast.projectId, draft);
    await setRfqStatus(owner.client, id, "sent");
    const [lines, suppliers] = await Promise.all([listRfqLines(owner.client, id), listRfqSuppliers(owner.client, id)]);
    const other = await createRfq(owner.client, cast.projectId, draft);
    const [foreignLine] = await listRfqLines(owner.client, other.id);
    const [foreignSupplier] = await listRfqSuppliers(owner.client, other.id);
    const line = (i: number, price: number, qty = 999) => ({ rfq_line_id: lines[i]!.id, unit_price: price, qty });

    await expect(submitQuote(owner.client, id, foreignSupplier!.id, { lines: [line(0, 1)] })).rejects.toThrow("not a target");
    await expect(submitQuote(owner.client, id, suppliers[0]!.id, { lines: [{ rfq_line_id: foreignLine!.id, unit_price: 1, qty: 1 }] })).rejects.toThrow("not a line");
    await expect(submitQuote(owner.client, id, suppliers[0]!.id, { lines: [line(0, -5)] })).rejects.toThrow();
    await expect(submitQuote(owner.client, id, suppliers[0]!.id, { lines: [line(0, 1), line(0, 2)] })).rejects.toThrow("twice");

    await submitQuote(owner.client, id, suppliers[0]!.id, { total_amount: 1, lines: [line(0, 1000), line(1, 50)] });
    await submitQuote(owner.client, id, suppliers[1]!.id, { lines: [line(1, 40)] });
    const quotes = await listQuotes(owner.client, id);
    const bySupplier = new Map(quotes.map((q) => [q.supplier_id, q]));
    expect(Number(bySupplier.get(suppliers[0]!.id)?.total_amount)).toBe(3000);
    expect(bySupplier.get(suppliers[1]!.id)?.total_amount).toBeNull();
    expect((await listQuoteLines(owner.client, quotes.map((q) => q.id))).length).toBe(3);

    await expect(awardQuote(cast.reviewer.client, quotes[0]!.id)).rejects.toThrow();
    await awardQuote(owner.client, bySupplier.get(suppliers[0]!.id)!.id);
    await awardQuote(owner.client, bySupplier.get(suppliers[1]!.id)!.id);
    const after = await listQuotes(owner.client, id);
    expect(after.filter((q) => q.is_awarded).map((q) => q.supplier_id)).toEqual([suppliers[1]!.id]);
    const { data } = await owner.client.from("rfqs").select("status").eq("id", id).single();
    expect(data).toEqual({ status: "awarded" });
  });
});

describe("supplier quote links", () => {
  async function sentRfq() {
    const { id } = await createRfq(cast.owner.client, cast.projectId, {
      title: "레미콘 견적",
      lines: [{ material_name: "레미콘", qty: 3, unit: "m3" }, { material_name: "펌프카", unit: "대" }],
      suppliers: [{ name: "A", contact_email: "a@sup.example" }, { name: "B", contact_email: "b@sup.example" }, { name: "C", contact_email: "shared@sup.example" }, { name: "D", contact_email: "SHARED@sup.example" }],
    });
    await attachSheet(cast.owner.client, id, cast.sheetId, cast.projectId);
    await setRfqStatus(cast.owner.client, id, "sent");
    return id;
  }

  it("is made for exactly one supplier of a sent request, with a clamped lifetime", async () => {
    const { id: draftId } = await createRfq(cast.owner.client, cast.projectId, { title: "draft", suppliers: [{ name: "A", contact_email: "a@sup.example" }] });
    await expect(createQuoteLink(cast.owner.client, { rfqId: draftId, email: "a@sup.example" })).rejects.toThrow("발송된 견적요청");
    const id = await sentRfq();
    for (const email of [null, "shared@sup.example", "nobody@sup.example"]) {
      await expect(createQuoteLink(cast.owner.client, { rfqId: id, email }), String(email)).rejects.toThrow("공급사 한 곳의 이메일");
    }
    await expect(createQuoteLink(cast.viewer.client, { rfqId: id, email: "a@sup.example" })).rejects.toThrow();
    await createQuoteLink(cast.owner.client, { rfqId: id, email: " A@SUP.example ", ttlHours: 100000 });
    const [link] = await listQuoteLinks(cast.owner.client, id);
    expect(new Date(link!.expires_at).getTime() - Date.now()).toBeLessThanOrEqual(2160 * 3600_000 + 60_000);
  });

  it("answers once for its own supplier, and the old link dies when a new one is made", async () => {
    const id = await sentRfq();
    const { token: old } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "a@sup.example" });
    const { token } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "a@sup.example" });
    await expect(externalGetRfq(anon, old)).rejects.toThrow("유효하지 않거나 만료된 링크입니다");
    await expect(externalGetRfq(anon, "not-a-token")).rejects.toThrow("유효하지 않거나 만료된 링크입니다");

    const view = await externalGetRfq(anon, token);
    expect(view).toMatchObject({ token_scope: "quote", responded: false, rfq: { title: "레미콘 견적", status: "sent" } });
    expect(JSON.stringify(view)).not.toContain("@");
    expect(view.attachments.map((a) => a.sheet_id)).toEqual([cast.sheetId]);
    const [concrete, pump] = view.rfq.lines;

    await expect(externalSubmitQuote(anon, token, [{ rfq_line_id: concrete!.id, unit_price: Number.NaN, qty: 3 }])).rejects.toThrow();
    const answers = await Promise.allSettled([
      externalSubmitQuote(anon, token, [{ rfq_line_id: concrete!.id, unit_price: 1000, qty: 9999 }, { rfq_line_id: pump!.id, unit_price: 5, qty: 1 }], "VAT 별도"),
      // Either may win; both price the concrete alike, so the total is known.
      externalSubmitQuote(anon, token, [{ rfq_line_id: concrete!.id, unit_price: 1000, qty: 1 }]),
    ]);
    expect(answers.filter((a) => a.status === "fulfilled")).toHaveLength(1);
    expect(String((answers.find((a) => a.status === "rejected") as PromiseRejectedResult).reason)).toContain("이미 사용");

    const suppliers = await listRfqSuppliers(cast.owner.client, id);
    const quotes = await listQuotes(cast.owner.client, id);
    expect(quotes.map((q) => q.supplier_id)).toEqual([suppliers.find((s) => s.name === "A")!.id]);
    expect(Number(quotes[0]!.total_amount)).toBe(3000);
    expect((await externalGetRfq(anon, token)).responded).toBe(true);
  });

  it("takes no quote once the request is awarded, and keeps suppliers' threads apart", async () => {
    const id = await sentRfq();
    const { token: a } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "a@sup.example" });
    const { token: b } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "b@sup.example" });
    await externalAddMarkupComment(anon, a, cast.sheetId, "A의 질문");
    await addMarkupComment(cast.owner.client, id, cast.sheetId, "담당자 답변");
    await expect(externalAddMarkupComment(anon, a, cast.otherSheetId, "elsewhere")).rejects.toThrow();
    await expect(addMarkupComment(cast.stranger.client, id, cast.sheetId, "stranger")).rejects.toThrow();
    const seenByB = await externalGetMarkupComments(anon, b, cast.sheetId);
    expect(seenByB.map((c) => c.body)).toEqual(["담당자 답변"]);
    const seenByA = await externalGetMarkupComments(anon, a, cast.sheetId);
    expect(seenByA.map((c) => [c.author_kind, c.body])).toEqual([["external", "A의 질문"], ["member", "담당자 답변"]]);

    const [line] = (await externalGetRfq(anon, b)).rfq.lines;
    const suppliers = await listRfqSuppliers(cast.owner.client, id);
    await submitQuote(cast.owner.client, id, suppliers[0]!.id, { lines: [{ rfq_line_id: line!.id, unit_price: 10, qty: 3 }] });
    await awardQuote(cast.owner.client, (await listQuotes(cast.owner.client, id))[0]!.id);
    await expect(externalSubmitQuote(anon, b, [{ rfq_line_id: line!.id, unit_price: 9, qty: 3 }])).rejects.toThrow("현재 견적을 제출할 수 있는 상태가 아닙니다");
  });

  it("keeps a link's quote and the awarded one from members, and a decided request's link to a read of its view", async () => {
    const id = await sentRfq();
    const { token: a } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "a@sup.example" });
    const [concrete] = (await externalGetRfq(anon, a)).rfq.lines;
    await externalSubmitQuote(anon, a, [{ rfq_line_id: concrete!.id, unit_price: 20000, qty: 3 }]);
    const suppliers = await listRfqSuppliers(cast.owner.client, id);
    const supplier = (name: string) => suppliers.find((s) => s.name === name)!.id;
    const price = (unit_price: number) => ({ lines: [{ rfq_line_id: concrete!.id, unit_price, qty: 3 }] });
    await expect(submitQuote(cast.owner.client, id, supplier("A"), price(5))).rejects.toThrow("through its link");
    await submitQuote(cast.owner.client, id, supplier("B"), price(4500));
    const quoteOf = async (name: string) => (await listQuotes(cast.owner.client, id)).find((q) => q.supplier_id === supplier(name))!;
    await awardQuote(cast.owner.client, (await quoteOf("B")).id);
    await expect(submitQuote(cast.owner.client, id, supplier("B"), price(499995))).rejects.toThrow("awarded quote cannot be changed");
    expect([Number((await quoteOf("A")).total_amount), Number((await quoteOf("B")).total_amount)]).toEqual([60000, 13500]);

    const sheet = () => fetch(`${server.apiUrl}/functions/v1/rfq-sheet`, {
      method: "POST",
      headers: { "Content-Type": "application/json", apikey: server.publishableKey, Authorization: `Bearer ${server.publishableKey}` },
      body: JSON.stringify({ token: a, sheetId: cast.sheetId }),
    });
    for (const status of ["awarded", "void"]) {
      if (status === "void") await setRfqStatus(cast.owner.client, id, "void");
      await expect(externalAddMarkupComment(anon, a, cast.sheetId, "질문"), status).rejects.toThrow("진행 중인 견적요청이 아닙니다");
      expect((await sheet()).ok, status).toBe(false);
      expect((await externalGetRfq(anon, a)).rfq.status).toBe(status);
    }
  });

  it("answers a stranger's award alike for another project's quote and an unknown id", async () => {
    const id = await sentRfq();
    const [supplier] = await listRfqSuppliers(cast.owner.client, id);
    const [line] = await listRfqLines(cast.owner.client, id);
    await submitQuote(cast.owner.client, id, supplier!.id, { lines: [{ rfq_line_id: line!.id, unit_price: 1, qty: 1 }] });
    const [quote] = await listQuotes(cast.owner.client, id);
    const refusals = await Promise.all([quote!.id, crypto.randomUUID()].map((quoteId) =>
      awardQuote(cast.stranger.client, quoteId).then(() => "awarded", (error: Error) => error.message)));
    expect(refusals).toEqual(["quote not found", "quote not found"]);
  });

  it("opens only the request's attached drawings, with their published live markups", async () => {
    const backend = { url: server.apiUrl, key: server.publishableKey };
    const stored = await uploadSheetVersion(cast.owner.client, cast.projectId, fileOf(await pdfBytes(1), "견적도면.pdf"), {}, undefined, {
      put: fetchPut,
      ensureThumbnail: () => {},
    });
    const id = await sentRfq();
    await attachSheet(cast.owner.client, id, stored.id, cast.projectId);
    for (const [ann, visibility, deleted] of [["q_pub", "published", false], ["q_private", "private", false], ["q_gone", "published", true]] as const) {
      await server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, visibility, author, deleted_at)
        values ('${stored.id}', '${cast.projectId}', '${ann}', 'rect', '{"geometry":{"type":"rect","points":[{"x":1,"y":2},{"x":3,"y":4}]}}',
        '${visibility}', '${cast.owner.id}', ${deleted ? "now()" : "null"})`);
    }
    const { token: old } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "a@sup.example" });
    const { token } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "a@sup.example" });

    const drawing = await loadGuestDrawing(token, stored.id, backend);
    expect(drawing.file.name).toBe(`${stored.name}.pdf`);
    expect(new TextDecoder().decode((await drawing.file.arrayBuffer()).slice(0, 5))).toBe("%PDF-");
    expect(drawing.markups.map((m) => [m.id, m.visibility, m.author])).toEqual([["q_pub", "published", undefined]]);
    const raw = await fetch(`${server.apiUrl}/functions/v1/rfq-sheet`, {
      method: "POST",
      headers: { "Content-Type": "application/json", apikey: server.publishableKey, Authorization: `Bearer ${server.publishableKey}` },
      body: JSON.stringify({ token, sheetId: stored.id }),
    });
    const body = JSON.stringify(await raw.json());
    expect(body).not.toContain(cast.owner.id);
    expect(body).not.toContain("storagePath");

    // An attached drawing whose file is not uploaded yet is a missing file, not a bad link.
    await expect(loadGuestDrawing(token, cast.sheetId, backend)).rejects.toBeInstanceOf(DrawingNoFileError);

    const { id: otherRfq } = await createRfq(cast.owner.client, cast.projectId, { title: "other", suppliers: [{ name: "Z", contact_email: "z@sup.example" }] });
    const unattached = await uploadSheetVersion(cast.owner.client, cast.projectId, fileOf(await pdfBytes(1), "미첨부.pdf"), {}, undefined, {
      put: fetchPut,
      ensureThumbnail: () => {},
    });
    await attachSheet(cast.owner.client, otherRfq, unattached.id, cast.projectId);
    const { token: expired } = await createQuoteLink(cast.owner.client, { rfqId: id, email: "b@sup.example" });
    await server.sql(`update public.external_tokens set expires_at = now() - interval '1 second'
      where supplier_id = (select id from public.rfq_suppliers where rfq_id = '${id}' and name = 'B')`);
    const refusals: [string, string, string][] = [
      ["another request's drawing", token, unattached.id],
      ["another project's drawing", token, cast.otherSheetId],
      ["a malformed id", token, "not-a-uuid"],
      ["a replaced link", old, stored.id],
      ["an expired link", expired, stored.id],
      ["an unknown link", "guessed-token", stored.id],
    ];
    for (const [what, link, sheet] of refusals) {
      await expect(loadGuestDrawing(link, sheet, backend), what).rejects.toThrow("유효하지 않거나 만료된 링크입니다");
    }
  });

  it("hands out a file address that stops opening once its lifetime is over", async () => {
    const short = await startServer({ env: { NORVANE_GUEST_SHARED_URL_SECONDS: "5" } });
    try {
      const people = await castOfRoles(short);
      const stored = await uploadSheetVersion(people.owner.client, people.projectId, fileOf(await pdfBytes(1), "만료도면.pdf"), {}, undefined, {
        put: fetchPut,
        ensureThumbnail: () => {},
      });
      const { id } = await createRfq(people.owner.client, people.projectId, { title: "만료", suppliers: [{ name: "A", contact_email: "a@sup.example" }] });
      await attachSheet(people.owner.client, id, stored.id, people.projectId);
      await setRfqStatus(people.owner.client, id, "sent");
      const { token } = await createQuoteLink(people.owner.client, { rfqId: id, email: "a@sup.example" });
      const reply = await fetch(`${short.apiUrl}/functions/v1/rfq-sheet`, {
        method: "POST",
        headers: { "Content-Type": "application/json", apikey: short.publishableKey, Authorization: `Bearer ${short.publishableKey}` },
        body: JSON.stringify({ token, sheetId: stored.id }),
      });
      const { signedUrl } = (await reply.json()) as { signedUrl: string };
      const fresh = await fetch(signedUrl);
      expect(fresh.status).toBe(200);
      expect(new TextDecoder().decode((await fresh.arrayBuffer()).slice(0, 5))).toBe("%PDF-");
      // The link itself stays valid; only the address it handed out runs out.
      await expect.poll(async () => (await fetch(signedUrl)).status, { timeout: 60_000, interval: 500 }).toBe(400);
      expect((await loadGuestDrawing(token, stored.id, { url: short.apiUrl, key: short.publishableKey })).file.size).toBeGreaterThan(0);
    } finally {
      await short.stop();
    }
  }, 120_000);

  it("shows anon none of the tables", async () => {
    for (const table of ["rfqs", "rfq_lines", "quotes", "markup_comments", "materials", "material_catalog"]) {
      const { data } = await anon.from(table).select("*");
      expect(data ?? [], table).toEqual([]);
    }
  });
});
