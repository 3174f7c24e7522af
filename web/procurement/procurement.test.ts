import { describe, expect, it } from "vitest";
import { disciplineLabel, materialFieldsOf, EMPTY_MATERIAL_FORM, splitCategories } from "./catalog/forms";
import { facilityOffer, materialFromOffer, shoppingOffer } from "./catalog/offers";
import { clampLimit, termFilter, termsFromSynonyms } from "./catalog/search";
import { finderRfqDraft } from "./catalog/SupplierFinderTab";
import type { KeywordSupplier, PriceOffer } from "./catalog/types";
import cases from "./company-key.cases.json";
import { companyKey } from "./companyKey";
import { failureText } from "./failure";
import { latestWins } from "./latest";
import { priceRange } from "./money";
import { quoteAmounts, quoteLinesToSend } from "./quote/quote-form";
import { compareQuotes } from "./rfq/comparison";
import { addOfferLine, browseOffers, clearEmptyLines, EMPTY_LINE, groupOffers, mergeSupplier, NO_BROWSE_FILTER } from "./rfq/pick";
import { supplierLinkState } from "./rfq/status";
import type { Quote, RfqLine, RfqSupplier } from "./rfq/types";
import { translatorFor } from "../text/translator";

const offer = (fields: Partial<PriceOffer>): PriceOffer => ({ ...facilityOffer({}), source: "shopping", ...fields });

describe("company keys", () => {
  it.each(cases)("$name → $key", ({ name, key }) => expect(companyKey(name)).toBe(key));
});

describe("price search terms", () => {
  it.each([
    [["레미콘"], "dtl_prdct_nm.ilike.%레미콘%"],
    [["철근(D13), 고강도*"], "dtl_prdct_nm.ilike.%철근D13 고강도%"],
    [[' "\\ ', "a", "a"], "dtl_prdct_nm.ilike.%a%"],
    [["(,)"], null],
  ])("%j gives %s", (terms, filter) => expect(termFilter("dtl_prdct_nm", terms)).toBe(filter));

  it("clamps the limit to 1..500", () => {
    expect([0, 1000, 50, undefined, Number.NaN].map(clampLimit)).toEqual([1, 500, 50, 50, 50]);
  });

  it("adds the aliases of keywords found in the text, ignoring case", () => {
    const rows = [{ kw: "RMC", alias: "레미콘" }, { kw: "철근", alias: "rebar" }, { kw: "x", alias: "레미콘" }];
    expect(termsFromSynonyms("  rmc 25-24 ", rows)).toEqual(["rmc 25-24", "레미콘"]);
    expect(termsFromSynonyms("   ", rows)).toEqual([]);
  });
});

describe("offers", () => {
  it("keeps non-blank raw texts, http(s) attachments named by their fields or by number", () => {
    const o = shoppingOffer({
      dtl_prdct_nm: "레미콘",
      contract_unit_price: "81000",
      raw: {
        prdctSpecNm: "  25-24-150 ",
        prdctOrgplceNm: "   ",
        specDocAtchFileNmUrl1: "https://files.example/1.pdf",
        specDocAtchFileNm1: "시방서.pdf",
        specDocAtchFileNmUrl2: "javascript:alert(1)",
        specDocAtchFileNmUrl3: "http://files.example/3.pdf",
        prdctImgUrl: "data:image/png;base64,AAAA",
      },
    });
    expect(o).toMatchObject({ name: "레미콘", price: 81000, spec_name: "25-24-150", origin_nm: null, image_url: null });
    expect(o.attachments).toEqual([
      { url: "https://files.example/1.pdf", name: "시방서.pdf" },
      { url: "http://files.example/3.pdf", name: "첨부 3" },
    ]);
  });

  it("marks market prices and turns an offer into a catalogue material", () => {
    const market = facilityOffer({ prdct_idnt_no: "F1", prdct_nm: "운반", price: 12000, unit: "m3", discipline: "civil", price_kind: "market", prdct_clsfc_no: "301" });
    expect(market.source).toBe("market");
    expect(materialFromOffer(market)).toEqual({ name: "운반", spec: null, model: null, unit: "m3", discipline: "civil", category_code: "301", default_unit_price: 12000, note: "G2B market #F1" });
    expect(materialFromOffer(offer({ name: "x", discipline: "plumbing" }))).toMatchObject({ discipline: null, note: "G2B shopping" });
  });
});

describe("catalogue forms", () => {
  it.each([
    ["-1", "cat_err_price_invalid"],
    ["abc", "cat_err_price_invalid"],
    ["", null],
    [" 1200 ", null],
  ])("price %j", (price, errorKey) => {
    const check = materialFieldsOf({ ...EMPTY_MATERIAL_FORM, name: " 철근 ", price });
    if (errorKey) expect(check).toEqual({ ok: false, errorKey });
    else expect(check.ok && check.fields).toMatchObject({ name: "철근", spec: null, default_unit_price: price.trim() ? 1200 : null });
  });

  it("needs a name, splits categories and labels unknown disciplines by value", () => {
    expect(materialFieldsOf(EMPTY_MATERIAL_FORM)).toEqual({ ok: false, errorKey: "cat_err_name_required" });
    expect(splitCategories(" 철근, ,레미콘 ,")).toEqual(["철근", "레미콘"]);
    const t = translatorFor("ko");
    expect([disciplineLabel(t, "fence"), disciplineLabel(t, "plumbing")]).toEqual(["가설", "plumbing"]);
  });
});

describe("picking offers and suppliers", () => {
  const offers = [
    offer({ name: "레미콘  25-24", price: 90000, corp_nm: "(주)한빛", mas_yn: "Y" }),
    offer({ name: "레미콘 25-24", price: null, corp_nm: "한빛" }),
    offer({ name: "레미콘 25-24", price: 80000, corp_nm: "가람", source: "facility" }),
    offer({ name: "거푸집", price: 30000, corp_nm: "" }),
  ];

  it("groups offers by name, cheapest first, with distinct companies", () => {
    const [first, second] = groupOffers(offers, "price");
    expect(first).toMatchObject({ name: "거푸집", minPrice: 30000, supplierCount: 0 });
    expect(second).toMatchObject({ minPrice: 80000, maxPrice: 90000, supplierCount: 2, sources: ["shopping", "facility"], hasMas: true, hasExcellent: false });
    expect(second!.offers.map((o) => o.price)).toEqual([80000, 90000, null]);
  });

  it("drops offers without a price once a bound is set", () => {
    expect(browseOffers(offers, { ...NO_BROWSE_FILTER, maxPrice: 85000 }).map((o) => o.price)).toEqual([30000, 80000]);
    expect(browseOffers(offers, { ...NO_BROWSE_FILTER, company: "한빛 (주)" }).map((o) => o.price)).toEqual([90000, null]);
  });

  it("replaces the untouched starting line and merges suppliers by company", () => {
    expect(addOfferLine([EMPTY_LINE], offers[3]!)).toEqual([{ material_name: "거푸집", qty: "", unit: "" }]);
    expect(addOfferLine([{ ...EMPTY_LINE, qty: "1" }], offers[3]!)).toHaveLength(2);
    const first = mergeSupplier([], { name: " (주)한빛 " });
    expect(first.note).toEqual({ kind: "added", name: "(주)한빛" });
    const again = mergeSupplier(first.suppliers, { name: "한빛", contact_email: "a@h.example" });
    expect([again.note, again.suppliers]).toEqual([null, [{ name: "(주)한빛", contact_email: "a@h.example", contact_phone: "", autoAdded: true }]]);
    expect(mergeSupplier(again.suppliers, { name: "㈜ 한빛", contact_email: "b@h.example" }).note).toEqual({ kind: "already", name: "(주)한빛" });
  });

  it("keeps the filled lines, or one empty line", () => {
    const filled = { material_name: "a", qty: "", unit: "" };
    expect(clearEmptyLines([EMPTY_LINE, filled, EMPTY_LINE])).toEqual([filled]);
    expect(clearEmptyLines([EMPTY_LINE, EMPTY_LINE])).toEqual([EMPTY_LINE]);
  });

  it("turns a finder selection into a draft with the directory's e-mails", () => {
    const found = (corp_nm: string, matched: string | null) => ({ corp_nm, matched_supplier_id: matched }) as KeywordSupplier;
    expect(finderRfqDraft("  레미콘 ", "견적요청", [found("한빛", "s1"), found(" ", null), found("가람", "s2")], new Map([["s1", "a@h.example"]]))).toEqual({
      title: "레미콘 견적요청",
      suppliers: [
        { name: "한빛", contact_email: "a@h.example" },
        { name: "가람", contact_email: null },
      ],
    });
    expect(finderRfqDraft("", "견적요청", [], new Map()).title).toBe("견적요청");
  });
});

describe("quotes", () => {
  const lines = [
    { id: "l1", material_name: "레미콘", notes: null, qty: 3, unit: "m3" },
    { id: "l2", material_name: "펌프카", notes: null, qty: null, unit: null },
    { id: "l3", material_name: "철근", notes: null, qty: 2, unit: "t" },
  ];

  it("totals the valid prices and sends only the priced lines", () => {
    const { amounts, total } = quoteAmounts(lines, { l1: "1000", l2: "", l3: "abc" });
    expect([amounts.get("l1"), amounts.get("l2"), amounts.get("l3"), total]).toEqual([3000, null, null, 3000]);
    expect(quoteAmounts(lines, {}).total).toBeNull();
    expect(quoteLinesToSend(lines, { l1: "1000", l2: " ", l3: "-1" })).toEqual([{ rfq_line_id: "l1", unit_price: 1000, qty: 3 }]);
  });

  it("marks every lowest price of a row and asks for totals that are missing", () => {
    const rfqLines = [{ id: "l1", material_name: "a", qty: null }] as RfqLine[];
    const suppliers = [{ id: "a" }, { id: "b" }, { id: "c" }] as RfqSupplier[];
    const quotes = [{ id: "qa", supplier_id: "a", total_amount: null }, { id: "qb", supplier_id: "b", total_amount: null }] as Quote[];
    const table = compareQuotes(rfqLines, suppliers, quotes, [{ quote_id: "qa", rfq_line_id: "l1", unit_price: 5 }, { quote_id: "qb", rfq_line_id: "l1", unit_price: 5 }]);
    expect([...table.rows[0]!.lowest].sort()).toEqual(["a", "b"]);
    expect(table.rows[0]!.prices.get("c")).toBeNull();
    expect(table.missingTotal).toBe(true);
  });

  it("badges a supplier's newest link, never one whose e-mail another supplier shares", () => {
    const link = (email: string, fields: object = {}) => ({ email, expires_at: "2999-01-01T00:00:00Z", used_at: null, responded_at: null, revoked_at: null, ...fields }) as never;
    const suppliers = [{ contact_email: "A@x.example " }, { contact_email: "s@x.example" }, { contact_email: "S@x.example" }];
    const links = [link("a@x.example", { used_at: "2026-01-01" }), link("a@x.example", { revoked_at: "2026-01-01" }), link("s@x.example")];
    expect(supplierLinkState(suppliers[0]!, suppliers, links)).toBe("viewed");
    expect(supplierLinkState(suppliers[1]!, suppliers, links)).toBeNull();
    expect(supplierLinkState({ contact_email: "" }, suppliers, links)).toBeNull();
  });

  it("writes price ranges", () => {
    expect([priceRange(1000, 2000, " – "), priceRange(1000, 1000, " – "), priceRange(null, 5, " ~ "), priceRange(null, null, " – ")]).toEqual(["₩1,000 – ₩2,000", "₩1,000", "₩5", "—"]);
  });
});

describe("failure texts", () => {
  const t = translatorFor("en");
  it.each([
    ["a fetch that never reached the server", new TypeError("Failed to fetch"), true, t("apiErr_network")],
    ["any failure while offline", new Error("boom"), false, t("apiErr_network")],
    ["the backend's own refusal", new Error("duplicate key value"), true, "duplicate key value"],
  ])("%s", (_what, failure, online, shown) => expect(failureText(failure, t, online)).toBe(shown));
});

describe("latest wins", () => {
  it("drops an older answer that arrives after a newer one", async () => {
    const latest = latestWins();
    let release: (v: string) => void = () => undefined;
    const slow = latest.run(() => new Promise<string>((resolve) => (release = resolve)));
    const fast = await latest.run(async () => "new");
    release("old");
    expect([await slow, fast]).toEqual([{ stale: true }, { stale: false, value: "new" }]);
  });
});
