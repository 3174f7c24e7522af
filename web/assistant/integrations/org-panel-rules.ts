// What the organisation panel offers whom: decided here so the card and its tests share one answer.
import type { MemberIdentity } from "../../core/identity/identities";
import { isOrgManager, type OrgRole } from "../../core/identity/org-roles";
import type { MyOrg, OrgMember, ProjectWithOrg } from "../../core/identity/orgs-service";

export const INVITABLE_ROLES: readonly OrgRole[] = ["admin", "member", "guest"];
export const DEFAULT_INVITE_ROLE: OrgRole = "member";
export const CODE_COPIED_MS = 1600;

/** The address an invitation goes to, or null while the text cannot be one. */
export function invitationEmail(text: string): string | null {
  const email = text.trim().toLowerCase();
  return email.includes("@") ? email : null;
}

export type MemberAction = "leave" | "remove" | null;

/** The owner's row never has a button; managers remove others, anyone may leave. */
export function memberAction(member: OrgMember, myRole: OrgRole | undefined, myId: string | null): MemberAction {
  if (member.role === "owner") return null;
  if (member.user_id === myId) return "leave";
  return isOrgManager(myRole) ? "remove" : null;
}

export function memberName(member: OrgMember, identities: ReadonlyMap<string, MemberIdentity>): string {
  const known = identities.get(member.user_id);
  return known?.name || known?.email || `${member.user_id.slice(0, 8)}…`;
}

export function managedOrgs(orgs: readonly MyOrg[]): MyOrg[] {
  return orgs.filter((org) => isOrgManager(org.role));
}

export function ownProjects(projects: readonly ProjectWithOrg[], myId: string | null): ProjectWithOrg[] {
  return myId ? projects.filter((p) => p.owner_id === myId) : [];
}

/** A project already in an organisation carries that organisation's name in parentheses. */
export function projectLabel(project: ProjectWithOrg, orgs: readonly MyOrg[]): string {
  const org = project.org_id ? orgs.find((o) => o.org_id === project.org_id) : undefined;
  return org ? `${project.name} (${org.name})` : project.name;
}
