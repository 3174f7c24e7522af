// People's display identities as the identity procedures return them, shared by the
// organisation and project services.
export interface MemberIdentity {
  name: string;
  email: string;
}

export interface IdentityRow {
  user_id: string;
  name: string | null;
  email: string | null;
}

/** First row of a user wins, unless it has no name and a later row has one. */
export function identityMap(rows: readonly IdentityRow[]): Map<string, MemberIdentity> {
  const map = new Map<string, MemberIdentity>();
  for (const row of rows) {
    const name = (row.name ?? "").trim();
    const known = map.get(row.user_id);
    if (known && (known.name !== "" || name === "")) continue;
    map.set(row.user_id, { name, email: row.email ?? "" });
  }
  return map;
}
