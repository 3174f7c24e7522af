import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { ToastProvider } from "../../core/feedback/toast";
import type { OrgsService } from "../../core/identity/orgs-service";
import { translatorFor } from "../../text/translator";
import { ApiTokensPanel } from "./ApiTokensPanel";
import { OrganizationPanel } from "./OrganizationPanel";
import type { TokensService } from "./tokens-service";

const t = translatorFor("en");
// A loaded machine may take longer than the library's one-second default.
const slow = { timeout: 10_000 };
const wrap = (node: React.ReactNode) =>
  render(
    <ToastProvider>
      <ConfirmProvider>{node}</ConfirmProvider>
    </ToastProvider>,
  );
afterEach(cleanup);

function tokensService(): TokensService {
  const agent = { id: "a1", name: "CLI", status: "active" as const, kind: "personal" as const, rate_limit_per_minute: null, expires_at: null, created_at: "" };
  return {
    listAgents: vi.fn(async () => [agent]),
    createAgent: vi.fn(),
    setAgentStatus: vi.fn(),
    deleteAgent: vi.fn(),
    listGrants: vi.fn(async () => []),
    addGrant: vi.fn(),
    removeGrant: vi.fn(),
    listApiTokens: vi.fn(async () => [
      { id: "old", name: "Expired one", scopes: ["project:read"], expires_at: "2020-01-01T00:00:00Z", revoked_at: null, last_used_at: null, agent_id: "a1", created_at: "" },
    ]),
    issueToken: vi.fn(async (name: string, agentId: string, scopes: readonly string[]) => ({
      ok: true as const,
      data: { id: "t1", name, scopes: [...scopes], expires_at: "2099-01-01T00:00:00Z", agent_id: agentId, token: "nvt_secret_once" },
    })),
    revokeToken: vi.fn(),
    listProjects: vi.fn(async () => []),
  } as unknown as TokensService;
}

describe("ApiTokensPanel", () => {
  it("shows only the demo note without a backend", () => {
    wrap(<ApiTokensPanel t={t} service={null} />);
    expect(screen.getByText(t("apitoken_demo_note"))).toBeTruthy();
    expect(screen.queryByText(t("apitoken_agents"))).toBeNull();
  });

  it("issues a token with the default scopes, shows it once and forgets it on closing", async () => {
    const service = tokensService();
    wrap(<ApiTokensPanel t={t} service={service} />);
    const expired = await screen.findByText("Expired one", undefined, slow);
    const row = expired.closest("li")!;
    expect(row.getAttribute("data-token-state")).toBe("expired");
    expect(within(row as HTMLElement).queryByText(t("apitoken_revoke"))).toBeNull();

    fireEvent.change(screen.getByLabelText(t("apitoken_name")), { target: { value: " Office MCP " } });
    expect((screen.getByRole("checkbox", { name: "Markups · Read" }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: t("apitoken_create") }));
    expect(await screen.findByTestId("issued-token", undefined, slow)).toBeTruthy();
    expect(service.issueToken).toHaveBeenCalledWith("Office MCP", "a1", ["project:read", "sheet:read", "markup:read"], 720);
    expect(document.body.textContent).toContain("NORVANE_TOKEN=nvt_secret_once");

    fireEvent.click(screen.getByRole("button", { name: t("apitoken_done") }));
    await waitFor(() => expect(document.body.textContent).not.toContain("nvt_secret_once"), slow);
    expect(screen.getByText("Office MCP").closest("li")!.getAttribute("data-token-state")).toBe("active");
  });

  it("needs at least one scope to issue", async () => {
    wrap(<ApiTokensPanel t={t} service={tokensService()} />);
    await screen.findByText("Expired one", undefined, slow);
    fireEvent.change(screen.getByLabelText(t("apitoken_name")), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: t("apitoken_preset_none") }));
    expect((screen.getByRole("button", { name: t("apitoken_create") }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: t("apitoken_preset_work") }));
    expect(screen.getAllByRole("checkbox").filter((c) => (c as HTMLInputElement).checked)).toHaveLength(40);
  });
});

function orgsService(myRole: "owner" | "admin"): OrgsService {
  return {
    currentUserId: vi.fn(async () => "me"),
    listMyOrgs: vi.fn(async () => [{ org_id: "o1", role: myRole, name: "노르건설", business_no: null, created_at: "" }]),
    orgMemberIdentities: vi.fn(async () => new Map([["boss", { name: "Boss", email: "boss@x.kr" }]])),
    listProjectsWithOrg: vi.fn(async () => []),
    listOrgMembers: vi.fn(async () => [
      { org_id: "o1", user_id: "boss", role: "owner", created_at: "" },
      { org_id: "o1", user_id: "me", role: myRole, created_at: "" },
      { org_id: "o1", user_id: "m1", role: "member", created_at: "" },
    ]),
    listOrgInvitations: vi.fn(async () => [
      { id: "i1", org_id: "o1", email: "old@x.kr", role: "member", invited_by: null, status: "pending", token: null, expires_at: "", created_at: "" },
    ]),
    createOrgInvitation: vi.fn(async (_org: string, email: string, role: string) => ({
      id: "i2", org_id: "o1", email, role, invited_by: "me", status: "pending", token: "code-once", expires_at: "", created_at: "",
    })),
    issueOrgInvitationCode: vi.fn(async () => "code-fresh"),
  } as unknown as OrgsService;
}

describe("OrganizationPanel", () => {
  it("gives an admin no remove button on the owner's row", async () => {
    wrap(<OrganizationPanel t={t} service={orgsService("admin")} />);
    const owner = (await screen.findByText("Boss", undefined, slow)).closest("li") as HTMLElement;
    expect(within(owner).queryByRole("button")).toBeNull();
    const member = document.querySelector('[data-member-role="member"]') as HTMLElement;
    expect(within(member).getByRole("button", { name: t("org_member_remove") })).toBeTruthy();
    expect(within(document.querySelector('[data-member-role="admin"]') as HTMLElement).getByRole("button", { name: t("org_leave") })).toBeTruthy();
  });

  it("invites by a trimmed lower-cased address, shows the new code, and copying a pending one asks, then issues a fresh code", async () => {
    const service = orgsService("owner");
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    wrap(<OrganizationPanel t={t} service={service} />);
    const field = await screen.findByLabelText(t("org_invite_email_ph"), undefined, slow);
    fireEvent.change(field, { target: { value: "new.person" } });
    expect((screen.getByRole("button", { name: t("org_invite_btn") }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  New.Person@X.KR " } });
    fireEvent.click(screen.getByRole("button", { name: t("org_invite_btn") }));
    await waitFor(() => expect(service.createOrgInvitation).toHaveBeenCalledWith("o1", "new.person@x.kr", "member"), slow);

    const old = document.querySelector('[data-invitation="old@x.kr"]') as HTMLElement;
    expect(within(old).queryByTestId("org-invitation-code")).toBeNull();
    fireEvent.click(within(old).getByRole("button", { name: t("org_copy") }));
    fireEvent.click(await screen.findByRole("button", { name: t("org_code_replace_yes") }, slow));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith("code-fresh"), slow);
    expect(service.issueOrgInvitationCode).toHaveBeenCalledWith("i1");
    expect((await within(old).findByTestId("org-invitation-code", undefined, slow)).textContent).toBe("code-fresh");
    expect(within(old).getByText(t("org_code_new"))).toBeTruthy();
  });
});
