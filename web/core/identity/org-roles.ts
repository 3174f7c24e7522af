export const ORG_ROLES = ["owner", "admin", "member", "guest"] as const;
export type OrgRole = (typeof ORG_ROLES)[number];

/** Dictionary key of an organisation role's label. */
export function orgRoleLabelKey(role: OrgRole): `org_role_${OrgRole}` {
  return `org_role_${role}`;
}

export function isOrgManager(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}
