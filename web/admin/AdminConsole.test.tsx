import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../core/feedback/confirm";
import { ToastProvider } from "../core/feedback/toast";
import { alreadyMember, looksLikeEmail, matchesOrg } from "./admin-rules";
import type { AdminOrg } from "./admin-service";
import { AdminConsole } from "./AdminConsole";

const backend = vi.hoisted(() => ({ rpc: vi.fn() }));
vi.mock("../core/backend/client", () => ({ supabase: backend, supabaseConfigured: true, NOT_CONFIGURED: "Supabase not configured" }));

const org: AdminOrg = {
  org_id: "0b9c1d2e-0000-4000-8000-000000000001", org_name: "한빛건설", business_no: "123-45", created_at: "2026-03-01T00:00:00Z",
  member_count: 2, project_count: 1, owner_emails: ["Owner@Hanbit.kr"], features: ["field_survey"],
};
const answers: Record<string, unknown> = {
  admin_list_orgs: [org],
  admin_list_users: [],
  admin_list_user_features: [],
  admin_org_detail: { members: [{ user_id: "u1", email: "Kim@Site.kr", name: "김", role: "owner", joined_at: "2026-03-01T00:00:00Z" }], projects: [] },
};

function open(isAppAdmin: boolean) {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <AdminConsole lang="ko" isAppAdmin={isAppAdmin} onOpenProject={vi.fn()} />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

beforeEach(() => {
  backend.rpc.mockImplementation(async (name: string) => ({ data: answers[name] ?? null, error: null }));
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe("AdminConsole", () => {
  it("shows a non-operator the notice and asks the backend nothing", () => {
    open(false);
    expect(screen.getByText("권한 없음")).toBeTruthy();
    expect(backend.rpc).not.toHaveBeenCalled();
  });

  it("asks before switching a company's field survey off and calls nothing when cancelled", async () => {
    open(true);
    fireEvent.click(screen.getByRole("tab", { name: /회사/ }));
    const toggle = await screen.findByRole("switch", { name: /현장 손상조사 한빛건설/ });
    backend.rpc.mockClear();
    fireEvent.click(toggle);
    const dialog = await screen.findByRole("dialog", { name: "현장 손상조사를 끌까요?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "취소" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(backend.rpc).not.toHaveBeenCalled();
  });

  it("refuses an e-mail already among the members, whatever its case, without a call", async () => {
    open(true);
    fireEvent.click(screen.getByRole("tab", { name: /회사/ }));
    fireEvent.click(await screen.findByRole("button", { name: "관리" }));
    const field = await screen.findByRole("textbox", { name: "추가할 회원 이메일" });
    backend.rpc.mockClear();
    fireEvent.change(field, { target: { value: " kim@site.KR " } });
    fireEvent.click(screen.getByRole("button", { name: "추가" }));
    expect(await screen.findByText("이미 이 회사 구성원입니다")).toBeTruthy();
    expect(backend.rpc).not.toHaveBeenCalled();
  });
});

describe("console rules", () => {
  it.each([
    ["a@b.kr", true],
    [" a@b ", true],
    ["a@@b", false],
    ["a b@c.kr", false],
    ["@b.kr", false],
    ["ab.kr", false],
  ])("looksLikeEmail(%j) is %s", (text, expected) => expect(looksLikeEmail(text)).toBe(expected));

  it("finds a company by part of an owner's e-mail, its business number or name, case-blind", () => {
    expect(["hanbit", "45", "한빛", "OWNER@"].map((q) => matchesOrg(org, q))).toEqual([true, true, true, true]);
    expect(matchesOrg(org, "nomatch")).toBe(false);
    expect(alreadyMember("KIM@site.kr", [{ email: "kim@Site.kr" }])).toBe(true);
  });
});
