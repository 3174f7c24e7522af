import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../core/feedback/confirm";
import { ToastProvider } from "../core/feedback/toast";
import { alreadyMember, looksLikeEmail, matchesOrg } from "./admin-rules";
import type { AdminOrg } from "./admin-service";
import { AdminConsole } from "./AdminConsole";

const backend = vi.hoisted(() => ({ rpc: vi.fn(), from: vi.fn(), functions: { invoke: vi.fn() } }));
vi.mock("../core/backend/client", () => ({ supabase: backend, supabaseConfigured: true, NOT_CONFIGURED: "Supabase not configured" }));

const org: AdminOrg = {
  org_id: "0b9c1d2e-0000-4000-8000-000000000001", org_name: "한빛건설", business_no: "123-45", created_at: "2026-03-01T00:00:00Z",
  member_count: 2, project_count: 1, owner_emails: ["Owner@Hanbit.kr"], features: ["field_survey"],
};
const answers: Record<string, unknown> = {
  admin_list_orgs: [org],
  admin_list_users: [],
  admin_list_user_features: [],
  promote_dev_queue_item: true,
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

const baseAnswers = { ...answers };
const tables: Record<string, unknown[]> = {};
/** A table read: every chained call returns the query, which resolves to the table's rows. */
function tableQuery(name: string) {
  const query = {
    select: () => query,
    order: () => query,
    limit: () => query,
    then: (resolve: (v: unknown) => unknown) => resolve({ data: tables[name] ?? [], error: null }),
  };
  return query;
}

beforeEach(() => {
  for (const key of Object.keys(tables)) delete tables[key];
  for (const key of Object.keys(answers)) if (!(key in baseAnswers)) delete answers[key];
  backend.rpc.mockImplementation(async (name: string) => ({ data: answers[name] ?? null, error: null }));
  backend.from.mockImplementation(tableQuery);
  backend.functions.invoke.mockResolvedValue({ data: { configured: false }, error: null });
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

const queueItem = {
  id: "q1", seq: 7, source: "error", ref: "fp", title: "렌더 오류", rationale: null, priority: 2, cluster_count: null, status: "queued",
  ai_verdict: null, metadata: { autodev_ref: "javascript:alert(1)" }, created_at: "2026-12-01T00:00:00Z", updated_at: "2026-12-01T00:00:00Z",
  needs_approval: false, approved_at: null, review_verdict: null, run_metrics: null, spec: null, branch: null, pr_url: null,
};

describe("AdminConsole pipeline tabs", () => {
  it("approves a choose-option decision only with an option, asks for changes only with a note, and sends both trimmed", async () => {
    tables.dev_queue = [queueItem];
    tables.dev_decisions = [
      {
        id: "d1", dev_queue_id: "q1", kind: "choose_option", title: "어느 쪽?", summary: null, risk_class: "high", status: "pending", chosen_option: null,
        options: [{ key: "a", label: "A안" }, { key: "b", label: "B안" }], artifact: { branch: "fix/x", compare_url: "https://git.example/compare" },
        created_at: "2026-12-01T00:00:00Z",
      },
    ];
    open(true);
    const card = await screen.findByRole("article", { name: "어느 쪽?" });
    const approve = within(card).getByRole("button", { name: "승인" }) as HTMLButtonElement;
    const changes = within(card).getByRole("button", { name: "수정 요청" }) as HTMLButtonElement;
    expect([approve.disabled, changes.disabled]).toEqual([true, true]);
    expect(within(card).getByRole("link", { name: "fix/x" }).getAttribute("rel")).toBe("noopener noreferrer");
    fireEvent.click(within(card).getByRole("radio", { name: "B안" }));
    fireEvent.change(within(card).getByRole("textbox"), { target: { value: "  B로 가되 테스트 추가  " } });
    expect([approve.disabled, changes.disabled]).toEqual([false, false]);
    backend.rpc.mockClear();
    fireEvent.click(approve);
    await waitFor(() =>
      expect(backend.rpc).toHaveBeenCalledWith("decide_decision", { p_id: "d1", p_status: "approved", p_note: "B로 가되 테스트 추가", p_chosen_option: "b" }),
    );
  });

  it("shows a change that is no web address as text, and a promotion updates the row in place", async () => {
    tables.dev_queue = [queueItem];
    open(true);
    const detail = await screen.findByRole("region", { name: "렌더 오류" });
    expect(within(detail).getByText("javascript:alert(1)").closest("a")).toBeNull();
    expect(within(detail).getByText("대기", { selector: ".dv-badge" })).toBeTruthy();
    backend.from.mockClear();
    fireEvent.click(within(detail).getByRole("button", { name: "자율개발 보내기" }));
    expect(await within(detail).findByText("개발 예정", { selector: ".dv-badge" })).toBeTruthy();
    expect(within(detail).queryByRole("button", { name: "자율개발 보내기" })).toBeNull();
    expect(backend.from).not.toHaveBeenCalled();
  });

  it("links a PR only when it is http(s)", async () => {
    tables.dev_queue = [
      { ...queueItem, id: "q2", title: "안전", pr_url: "https://git.example/pr/2", needs_approval: true },
      { ...queueItem, id: "q3", title: "위험", pr_url: "javascript:alert(1)" },
    ];
    open(true);
    fireEvent.click(screen.getByRole("tab", { name: /자율개발/ }));
    const safe = await screen.findByRole("article", { name: "안전" });
    expect(within(safe).getByRole("link", { name: "PR" }).getAttribute("href")).toBe("https://git.example/pr/2");
    expect(within(screen.getByRole("article", { name: "위험" })).queryByRole("link")).toBeNull();
  });
});

describe("AdminConsole tabs", () => {
  it("opens every tab on the pipeline's records", async () => {
    tables.dev_queue = [
      { ...queueItem, needs_approval: true, pr_url: "https://git.example/pr/1", metadata: { hold: "human_approval", escalation: { status: "open", reason: "막힘" } } },
    ];
    tables.error_logs = [{ id: 1, message: "x".repeat(200), level: "WARN", count: null, route: null, bundle_hash: "abcdef123456", last_seen: "2026-12-01T00:00:00Z" }];
    tables.triage_runs = [{ id: "r", ran_at: "2026-12-01T00:00:00Z", voc_triaged: null, error_clusters: 2, queued_total: 3, summary: { ran_by: "server" } }];
    tables.marketing_tasks = [{ id: "m", type: "blog", cluster: null, title: "글", intent: null, role: "작가", brief: null, ice: 7.25, status: "review", updated_at: "" }];
    answers.admin_list_blog_requests = [
      { id: "b1", keyword: "골조", angle: null, style: "illustration", status: "review", reason: null, source_url: null, title: "골조 안전", slug: "frame", image_url: null },
      { id: "b2", keyword: "방수", angle: null, style: "cinematic", status: "suggested", reason: "뉴스", source_url: "javascript:x", title: null, slug: null, image_url: null },
    ];
    answers.admin_outbox_metrics = { dispatch_enabled: true, failure_rate_24h: 0.125, pending_count: 1 };
    open(true);
    const tab = (name: RegExp) => fireEvent.click(screen.getByRole("tab", { name }));
    tab(/현황/);
    expect(await screen.findByText("12.5%")).toBeTruthy();
    expect(screen.getByText("warn")).toBeTruthy();
    expect(screen.getByText("server")).toBeTruthy();
    tab(/블로그/);
    expect(screen.getByRole("link", { name: "미리보기" }).getAttribute("href")).toMatch(/\/blog\/frame$/);
    expect(screen.queryByRole("link", { name: "뉴스 출처" })).toBeNull();
    tab(/마케팅/);
    expect(screen.getByText("7.3")).toBeTruthy();
    tab(/사이트 트래픽/);
    expect(await screen.findByText("GA4 미설정")).toBeTruthy();
    tab(/에이전트/);
    expect(screen.getByText("에스컬레이션 open")).toBeTruthy();
    expect(screen.getByText("막힘")).toBeTruthy();
    expect(screen.getAllByText("결정필요").length).toBe(1);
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
