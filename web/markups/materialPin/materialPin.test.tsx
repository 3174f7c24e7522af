import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { EN_DICTIONARY } from "../../text";
import { LangContext } from "../../text/lang";
import type { MarkupPayload } from "../markup";
import { testMarkup } from "../testMarkup";
import { buildMaterialRfqDraft, catalogMaterial, mailtoHref, normalizeMaterialPayload, pickSupplier, readUnitPrice, telHref } from "./material";
import { MaterialPinPanel } from "./MaterialPinPanel";
import { MATERIAL_PIN_SERVICES, type MaterialPinServices } from "./services";

afterEach(() => {
  cleanup();
  MATERIAL_PIN_SERVICES.current = null;
});

describe("material payload", () => {
  it("keeps trimmed texts and finite numbers of a named material only", () => {
    expect(
      normalizeMaterialPayload({ kind: "material", materialName: " 레미콘 ", spec: " 25-24-150 ", unit: "", unitPrice: 85000, supplierName: "  ", source: "api", prdctIdntNo: 7 }),
    ).toEqual({ kind: "material", materialName: "레미콘", spec: "25-24-150", unitPrice: 85000 });
    expect(normalizeMaterialPayload({ kind: "material", materialName: "철근", unitPrice: Number.NaN, source: "catalog" })).toEqual({ kind: "material", materialName: "철근", source: "catalog" });
    expect(normalizeMaterialPayload({ kind: "material", materialName: "   " })).toBeNull();
    expect(normalizeMaterialPayload({ kind: "symbol", materialName: "철근" })).toBeNull();
    expect(normalizeMaterialPayload(null)).toBeNull();
  });

  it.each([
    ["1,200", 1200],
    [" 85000 ", 85000],
    ["12.5", 12.5],
    ["", undefined],
    ["   ", undefined],
    ["약 천원", undefined],
  ])("unit price %j → %s", (typed, value) => {
    expect(readUnitPrice(typed)).toBe(value);
  });

  it("links a phone with digits, + and - only, and percent-encodes an e-mail", () => {
    expect(telHref("+82 (2) 123-4567 내선 9")).toBe("tel:+822123-45679");
    expect(telHref("없음")).toBeNull();
    expect(mailtoHref(" sales+rfq@example.com?cc=x ")).toBe("mailto:sales%2Brfq@example.com%3Fcc%3Dx");
    expect(mailtoHref("")).toBeNull();
  });

  it("drafts a quote request from the pin and the matched supplier", () => {
    expect(buildMaterialRfqDraft({ materialName: "레미콘", unit: "㎥", supplierName: "Pin Co" }, { name: "Match Co", email: "a@b.c" })).toEqual({
      title: "자재 견적 — 레미콘",
      lines: [{ material_name: "레미콘", qty: null, unit: "㎥" }],
      suppliers: [{ name: "Match Co", contact_email: "a@b.c" }],
    });
    expect(buildMaterialRfqDraft({ materialName: " ", supplierName: "Pin Co" }, null)).toEqual({ title: "자재 견적 — 미지정", lines: [], suppliers: [{ name: "Pin Co" }] });
    expect(buildMaterialRfqDraft(null, null)).toEqual({ title: "자재 견적 — 미지정", lines: [], suppliers: [] });
  });
});

describe("catalogue picks and supplier matching", () => {
  it("assigns a picked result with only the fields it has, and nothing for a nameless one", () => {
    expect(catalogMaterial({ name: " 레미콘 25-24-150 ", price: 81000, unit: "m3", supplierName: "한빛", prdctIdntNo: "F-77" })).toEqual({
      kind: "material", materialName: "레미콘 25-24-150", source: "catalog", unit: "m3", unitPrice: 81000, supplierName: "한빛", prdctIdntNo: "F-77",
    });
    expect(catalogMaterial({ name: "철근" })).toEqual({ kind: "material", materialName: "철근", source: "catalog" });
    expect(catalogMaterial({ name: " " })).toBeNull();
  });

  it.each([
    ["the exact name ignoring case", "hanbit", ["Hanbit Ready-mix", "HANBIT"], "HANBIT"],
    ["else the first found", "hanbit", ["Hanbit Ready-mix", "Hanbit Steel"], "Hanbit Ready-mix"],
    ["else none", "hanbit", [], null],
  ])("takes %s", (_what, name, found, taken) => {
    expect(pickSupplier(name, found.map((n) => ({ name: n })))?.name ?? null).toBe(taken);
  });
});

describe("material pin panel", () => {
  const wrap = (node: ReactNode) => (
    <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
      <ConfirmProvider>{node}</ConfirmProvider>
    </LangContext.Provider>
  );
  const pin = (payload: MarkupPayload) => testMarkup({ id: "pin1", type: "material-pin", geometry: { type: "point", points: [{ x: 1, y: 1 }] }, payload });
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

  it("opens a pin without a name in the assign view and refuses a blank name", () => {
    const onAssign = vi.fn();
    render(wrap(<MaterialPinPanel annotation={pin({ kind: "material" })} dictionary={EN_DICTIONARY} onAssign={onAssign} onDelete={vi.fn()} notify={vi.fn()} />));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Enter the material name")).toBeTruthy();
    expect(onAssign).not.toHaveBeenCalled();
    type("Material name", "x");
    expect(screen.queryByText("Enter the material name")).toBeNull();
  });

  it("assigns a manual material with the comma price and a blank price left out", () => {
    const onAssign = vi.fn();
    render(wrap(<MaterialPinPanel annotation={pin({ kind: "material" })} dictionary={EN_DICTIONARY} onAssign={onAssign} onDelete={vi.fn()} notify={vi.fn()} />));
    type("Material name", " 레미콘 ");
    type("Unit", "㎥");
    type("Unit price (KRW)", "1,200");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onAssign).toHaveBeenLastCalledWith("pin1", { kind: "material", materialName: "레미콘", unit: "㎥", unitPrice: 1200, source: "manual" });
    cleanup();
    render(wrap(<MaterialPinPanel annotation={pin({ kind: "material" })} dictionary={EN_DICTIONARY} onAssign={onAssign} onDelete={vi.fn()} notify={vi.fn()} />));
    type("Material name", "철근");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onAssign.mock.lastCall![1]).not.toHaveProperty("unitPrice");
  });

  it("shows the details with grouped won, edits from them, and deletes only after confirming", async () => {
    const onDelete = vi.fn();
    const annotation = pin({ kind: "material", materialName: "레미콘", unitPrice: 1200, source: "catalog" });
    render(wrap(<MaterialPinPanel annotation={annotation} dictionary={EN_DICTIONARY} onAssign={vi.fn()} onDelete={onDelete} notify={vi.fn()} />));
    expect(screen.getByText("1,200KRW")).toBeTruthy();
    expect(screen.getByText("Catalogue")).toBeTruthy();
    expect(screen.getAllByText("—")).toHaveLength(3);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })));
    expect(onDelete).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete" })));
    const dialog = screen.getByRole("dialog");
    await act(async () => fireEvent.click(dialog.querySelector(".dv-btn--danger")!));
    expect(onDelete).toHaveBeenCalledWith("pin1");
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    expect((screen.getByLabelText("Unit price (KRW)") as HTMLInputElement).value).toBe("1200");
  });

  describe("with procurement registered", () => {
    const services = {
      searchOffers: vi.fn<MaterialPinServices["searchOffers"]>(),
      findSuppliers: vi.fn<MaterialPinServices["findSuppliers"]>(),
      createRfq: vi.fn<MaterialPinServices["createRfq"]>(),
    };
    beforeEach(() => {
      for (const f of Object.values(services)) f.mockReset();
      MATERIAL_PIN_SERVICES.current = services;
    });

    it("searches on Enter, drops nameless results, shows failures as none, and assigns a pick", async () => {
      const onAssign = vi.fn();
      services.searchOffers.mockResolvedValueOnce([{ name: "레미콘", price: 81000, unit: "m3", supplierName: "한빛" }, { name: "" }]);
      render(wrap(<MaterialPinPanel annotation={pin({ kind: "material" })} dictionary={EN_DICTIONARY} onAssign={onAssign} onDelete={vi.fn()} notify={vi.fn()} />));
      fireEvent.change(screen.getByRole("searchbox", { name: "Search materials" }), { target: { value: " 레미콘 " } });
      await act(async () => fireEvent.keyDown(screen.getByRole("searchbox"), { key: "Enter" }));
      expect(services.searchOffers).toHaveBeenCalledWith("레미콘");
      expect(screen.getAllByRole("listitem")).toHaveLength(1);
      fireEvent.click(screen.getByRole("button", { name: /레미콘.*81,000KRW \/ m3 · 한빛/ }));
      expect(onAssign).toHaveBeenCalledWith("pin1", { kind: "material", materialName: "레미콘", source: "catalog", unit: "m3", unitPrice: 81000, supplierName: "한빛" });
      services.searchOffers.mockRejectedValueOnce(new Error("offline"));
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Search" })));
      expect(screen.getByText("No results")).toBeTruthy();
      expect((screen.getByRole("searchbox") as HTMLInputElement).value).toBe(" 레미콘 ");
    });

    it("matches the pin's supplier and creates its request, opening the RFQ tab or saying where it is", async () => {
      const notify = vi.fn();
      const onOpenRfqTab = vi.fn();
      services.findSuppliers.mockResolvedValue([{ name: "Hanbit Ready-mix", contactPerson: "Kim", phone: "02-123-4567", email: "sales@hanbit.example" }]);
      services.createRfq.mockResolvedValue({ id: "r1", number: 1 });
      const annotation = pin({ kind: "material", materialName: "레미콘", unit: "m3", supplierName: "hanbit" });
      render(wrap(<MaterialPinPanel annotation={annotation} dictionary={EN_DICTIONARY} onAssign={vi.fn()} onDelete={vi.fn()} notify={notify} projectId="p1" onOpenRfqTab={onOpenRfqTab} />));
      await screen.findByText("Hanbit Ready-mix");
      expect(services.findSuppliers).toHaveBeenCalledWith("hanbit");
      expect(screen.getByRole("link", { name: "Call" }).getAttribute("href")).toBe("tel:02-123-4567");
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Create RFQ" })));
      expect(services.createRfq).toHaveBeenCalledWith("p1", {
        title: "자재 견적 — 레미콘",
        lines: [{ material_name: "레미콘", qty: null, unit: "m3" }],
        suppliers: [{ name: "Hanbit Ready-mix", contact_email: "sales@hanbit.example", contact_phone: "02-123-4567" }],
      });
      expect([notify.mock.lastCall, onOpenRfqTab.mock.calls.length]).toEqual([["Request for quotation created"], 1]);

      cleanup();
      services.findSuppliers.mockRejectedValue(new Error("offline"));
      services.createRfq.mockRejectedValueOnce(new Error("denied")).mockResolvedValueOnce({ id: "r2", number: 2 });
      render(wrap(<MaterialPinPanel annotation={annotation} dictionary={EN_DICTIONARY} onAssign={vi.fn()} onDelete={vi.fn()} notify={notify} projectId="p1" />));
      await screen.findByText("· Not in the supplier directory");
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Create RFQ" })));
      expect(notify).toHaveBeenLastCalledWith("Could not create the request for quotation");
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Create RFQ" })));
      expect(notify).toHaveBeenLastCalledWith("Request for quotation created. Find it on the project's RFQ tab.");
      expect(services.createRfq.mock.lastCall![1].suppliers).toEqual([{ name: "hanbit" }]);
    });

    it("offers no request outside a project", () => {
      render(wrap(<MaterialPinPanel annotation={pin({ kind: "material", materialName: "철근" })} dictionary={EN_DICTIONARY} onAssign={vi.fn()} onDelete={vi.fn()} notify={vi.fn()} />));
      expect(screen.getByText("Quotes can be requested from a project drawing.")).toBeTruthy();
      expect(screen.queryByRole("button", { name: "Create RFQ" })).toBeNull();
    });
  });
});
