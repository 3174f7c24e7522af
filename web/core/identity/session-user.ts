import type { User } from "@supabase/supabase-js";

export interface SessionUser {
  id: string;
  name: string;
  email: string;
}

export const DEFAULT_USER_NAME = "사용자";

function nonEmpty(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

/** The local part of an e-mail address, or null when there is none. */
export function emailLocalPart(email: string | null | undefined): string | null {
  if (!email) return null;
  const at = email.indexOf("@");
  return nonEmpty(at < 0 ? email : email.slice(0, at));
}

export function toSessionUser(user: Pick<User, "id" | "email" | "user_metadata"> | null | undefined): SessionUser | null {
  if (!user) return null;
  const meta = (user.user_metadata ?? {}) as Record<string, unknown>;
  const email = user.email ?? "";
  const name = nonEmpty(meta.name) ?? nonEmpty(meta.full_name) ?? emailLocalPart(email) ?? DEFAULT_USER_NAME;
  return { id: user.id, name, email };
}
