// Organisations, their members and invitations. A delete or update that changes no row
// was refused by row-level security; those come back as the fixed texts below.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../backend/answers";
import { NOT_CONFIGURED } from "../backend/client";
import { readAllPages } from "../backend/pages";
import { identityMap, type IdentityRow, type MemberIdentity } from "./identities";
import type { OrgRole } from "./org-roles";

export const REMOVE_MEMBER_REFUSED =
  "처리하지 못했습니다 — 소유자는 탈퇴할 수 없고(양도 필요), 권한이 없으면 관리자에게 요청하세요.";
export const REVOKE_INVITATION_REFUSED = "초대를 회수하지 못했습니다 — 이미 처리되었거나 권한이 없습니다.";
export const SIGN_IN_REQUIRED = "로그인이 필요합니다";

export interface MyOrg {
  org_id: string;
  role: OrgRole;
  name: string;
  business_no: string | null;
  created_at: string;
}

export interface OrgMember {
  org_id: string;
  user_id: string;
  role: OrgRole;
  created_at: string;
}

export interface OrgInvitation {
  id: string;
  org_id: string;
  email: string;
  role: OrgRole;
  invited_by: string | null;
  status: string;
  /** The invitation code; present only in the row that creating the invitation returns. */
  token: string | null;
  expires_at: string;
  created_at: string;
}

export interface ProjectWithOrg {
  id: string;
  name: string;
  org_id: string | null;
  owner_id: string;
}

interface MembershipRow {
  org_id: string;
  role: OrgRole;
  created_at: string;
  orgs: { id: string; name: string; business_no: string | null; created_at: string } | null;
}

const INVITATION_COLUMNS = "id, org_id, email, role, invited_by, status, token, expires_at, created_at";

export function createOrgsService(client: SupabaseClient | null) {
  const need = (): SupabaseClient => {
    if (!client) throw new Error(NOT_CONFIGURED);
    return client;
  };

  async function signedInUserId(c: SupabaseClient): Promise<string | null> {
    const { data } = await c.auth.getSession();
    return data.session?.user.id ?? null;
  }

  return {
    /** The signed-in user's id, or null. */
    async currentUserId(): Promise<string | null> {
      return client ? signedInUserId(client) : null;
    },

    async listMyOrgs(): Promise<MyOrg[]> {
      if (!client) return [];
      const uid = await signedInUserId(client);
      if (!uid) return [];
      const rows = await readAllPages((from, to) =>
        client
          .from("org_members")
          .select("org_id, role, created_at, orgs(id, name, business_no, created_at)")
          .eq("user_id", uid)
          .order("created_at", { ascending: true })
          .order("org_id")
          .range(from, to),
      );
      return (rows as unknown as MembershipRow[]).flatMap((row) =>
        row.orgs
          ? [{ org_id: row.org_id, role: row.role, name: row.orgs.name, business_no: row.orgs.business_no, created_at: row.orgs.created_at }]
          : [],
      );
    },

    async createOrg(name: string, businessNo?: string | null): Promise<string> {
      const { data, error } = await need().rpc("create_org", { p_name: name, p_business_no: businessNo || null });
      fail(error);
      return data as string;
    },

    async listOrgMembers(orgId: string): Promise<OrgMember[]> {
      if (!client) return [];
      const rows = await readAllPages((from, to) =>
        client
          .from("org_members")
          .select("org_id, user_id, role, created_at")
          .eq("org_id", orgId)
          .order("created_at", { ascending: true })
          .order("user_id")
          .range(from, to),
      );
      return rows as OrgMember[];
    },

    async removeOrgMember(orgId: string, userId: string): Promise<void> {
      const { data, error } = await need()
        .from("org_members")
        .delete()
        .eq("org_id", orgId)
        .eq("user_id", userId)
        .select("user_id");
      fail(error);
      if (!data || data.length === 0) throw new Error(REMOVE_MEMBER_REFUSED);
    },

    async listOrgInvitations(orgId: string): Promise<OrgInvitation[]> {
      if (!client) return [];
      const rows = await readAllPages((from, to) =>
        client
          .from("org_invitations")
          .select(INVITATION_COLUMNS)
          .eq("org_id", orgId)
          .order("created_at", { ascending: false })
          .order("id")
          .range(from, to),
      );
      return rows as OrgInvitation[];
    },

    async createOrgInvitation(orgId: string, email: string, role: OrgRole = "member"): Promise<OrgInvitation> {
      const c = need();
      const uid = await signedInUserId(c);
      if (!uid) throw new Error(SIGN_IN_REQUIRED);
      const { data, error } = await c
        .from("org_invitations")
        .insert({ org_id: orgId, email: email.trim().toLowerCase(), role, invited_by: uid })
        .select(INVITATION_COLUMNS)
        .single();
      fail(error);
      return data as OrgInvitation;
    },

    async revokeOrgInvitation(invitationId: string): Promise<void> {
      const { data, error } = await need()
        .from("org_invitations")
        .update({ status: "revoked" })
        .eq("id", invitationId)
        .select("id");
      fail(error);
      if (!data || data.length === 0) throw new Error(REVOKE_INVITATION_REFUSED);
    },

    /** A fresh code for a pending invitation (managers only); the invitation's old code stops working. */
    async issueOrgInvitationCode(invitationId: string): Promise<string> {
      const { data, error } = await need().rpc("issue_org_invitation_code", { p_invitation: invitationId });
      fail(error);
      return data as string;
    },

    async acceptOrgInvitation(token: string): Promise<unknown> {
      const { data, error } = await need().rpc("accept_org_invitation", { p_token: token.trim() });
      fail(error);
      return data;
    },

    async listProjectsWithOrg(): Promise<ProjectWithOrg[]> {
      if (!client) return [];
      try {
        return (await readAllPages((from, to) =>
          client.from("projects").select("id, name, org_id, owner_id").order("name").order("id").range(from, to),
        )) as ProjectWithOrg[];
      } catch {
        return [];
      }
    },

    async orgMemberIdentities(): Promise<Map<string, MemberIdentity>> {
      if (!client) return new Map();
      try {
        const { data, error } = await client.rpc("org_member_identities");
        return error ? new Map() : identityMap((data ?? []) as IdentityRow[]);
      } catch {
        return new Map();
      }
    },

    async moveProjectToOrg(projectId: string, orgId: string | null): Promise<void> {
      const { error } = await need().rpc("move_project_to_org", { p_project: projectId, p_org: orgId });
      fail(error);
    },
  };
}

export type OrgsService = ReturnType<typeof createOrgsService>;
