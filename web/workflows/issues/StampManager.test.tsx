import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { LangContext } from "../../text/lang";
import type { RfiRecord, SubmittalRecord } from "../record-sources";
import { CrossRecordSearch } from "./CrossRecordSearch";
import { StampManager } from "./StampManager";
import type { Issue } from "./types";

const inEnglish = (node: React.ReactNode) => (
  <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
    <ConfirmProvider>{node}</ConfirmProvider>
  </LangContext.Provider>
);
afterEach(cleanup);

describe("stamp manager", () => {
  it("accepts up to three characters after trimming, needs a label, and shows a refused save in its bar", async () => {
    render(inEnglish(<StampManager projectId="p" stamps={[]} mayManage onChanged={vi.fn()} onClose={vi.fn()} />));
    const code = screen.getByLabelText("Code");
    const add = screen.getByRole("button", { name: "Add" }) as HTMLButtonElement;
    expect(document.activeElement).toBe(code);
    fireEvent.change(code, { target: { value: "abcd" } });
    expect(screen.getByText("The code must be 1 to 3 characters.")).toBeTruthy();
    fireEvent.change(code, { target: { value: "a b" } });
    expect(screen.queryByText("The code must be 1 to 3 characters.")).toBeNull();
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Crack" } });
    expect(add.disabled).toBe(false);
    fireEvent.click(add);
    expect((await screen.findByRole("alert")).textContent).toBe("Supabase not configured");
  });

  it("tells other roles who may manage the catalogue", () => {
    const stamps = [{ id: "s", project_id: "p", code: "CR", label: "Crack", color: "#f00" }];
    render(inEnglish(<StampManager projectId="p" stamps={stamps} mayManage={false} onChanged={vi.fn()} onClose={vi.fn()} />));
    expect(screen.getByText("Only owners and editors can manage inspection types.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /Delete/ })).toBeNull();
  });
});

describe("cross-record search", () => {
  const records = {
    issues: [{ id: "i", number: 12, title: "Wall crack", description: "east", status: "ready", priority: "urgent" } as Issue],
    rfis: [{ id: "r", number: 3, subject: "Rebar spacing", question: "crack width?", status: "answered", priority: "urgent" } as RfiRecord],
    submittals: [{ id: "s", number: 4, title: "Crack sealant", spec_section: "07 92", status: "open" } as SubmittalRecord],
  };

  it("prompts first, then filters by query, kind and priority, and opens the record's tab", () => {
    const navigate = vi.fn();
    render(inEnglish(<CrossRecordSearch projectId="p" records={records} onNavigate={navigate} />));
    expect(screen.getByText("Type something to search.")).toBeTruthy();
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "crack" } });
    expect(screen.getByText("3 of 3")).toBeTruthy();
    fireEvent.change(screen.getByRole("combobox", { name: "Priority" }), { target: { value: "urgent" } });
    expect(screen.getByText("2 of 3")).toBeTruthy(); // submittals have no priority
    fireEvent.click(screen.getByRole("button", { name: "RFI" }));
    fireEvent.click(screen.getByRole("button", { name: /Rebar spacing/ }));
    expect(navigate).toHaveBeenCalledWith("rfi", "r");
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "#12" } });
    fireEvent.click(screen.getByRole("button", { name: "All" }));
    expect(screen.getByRole("button", { name: /Wall crack/ })).toBeTruthy();
  });
});
