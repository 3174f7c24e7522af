// The profile page's writes: the display name and the e-mail notification preference, both
// kept in the signed-in user's metadata (the server caps names and metadata).
import { authService } from "../core/identity/auth";
import type { AuthResult, AuthService, UserMetadata } from "../core/identity/auth-service";

type MetadataAuth = Pick<AuthService, "authUserMetadata" | "authUpdateMetadata" | "authUpdateName">;

export const NAME_EMPTY = "empty";

/** A stored boolean, where the texts "true" and "false" count too; anything else is off. */
export function readEmailNotifications(metadata: UserMetadata): boolean {
  const value = metadata.email_notifications;
  return value === true || value === "true";
}

export async function loadNotificationPrefs(auth: MetadataAuth = authService): Promise<{ emailNotifications: boolean }> {
  return { emailNotifications: readEmailNotifications(await auth.authUserMetadata()) };
}

export async function saveEmailNotifications(on: boolean, auth: MetadataAuth = authService): Promise<{ ok: boolean; error: string | null }> {
  const { error } = await auth.authUpdateMetadata({ email_notifications: on });
  return { ok: error === null, error };
}

export async function updateDisplayName(name: string, auth: MetadataAuth = authService): Promise<AuthResult> {
  const trimmed = name.trim();
  if (trimmed === "") return { user: null, error: NAME_EMPTY };
  return auth.authUpdateName(trimmed);
}
