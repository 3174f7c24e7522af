// The console's display and search rules, kept pure so they are tested without a page.
import type { Lang } from "../text/language";
import type { AdminOrg, AdminUser } from "./admin-service";

export const ORG_NAME_MAX = 120;

/** Two parts without white space or at-signs, joined by one at-sign. */
export function looksLikeEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+$/.test(text.trim());
}

export const shortId = (id: string | null | undefined): string => (id ? id.slice(0, 8) : "—");

export function matchesOrg(org: AdminOrg, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return [org.org_name, org.business_no ?? "", ...org.owner_emails].some((text) => text.toLowerCase().includes(q));
}

export function matchesUser(user: AdminUser, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return user.name.toLowerCase().includes(q) || user.email.toLowerCase().includes(q);
}

export const userLabel = (user: Pick<AdminUser, "id" | "name" | "email">): string => user.name || user.email || shortId(user.id);

const locale = (lang: Lang) => (lang === "en" ? "en-US" : "ko-KR");
const valid = (text: string | null | undefined): Date | null => {
  if (!text) return null;
  const date = new Date(text);
  return Number.isFinite(date.getTime()) ? date : null;
};

/** The locale's year-month-day, or "—". */
export function formatDay(text: string | null | undefined, lang: Lang): string {
  const date = valid(text);
  return date ? date.toLocaleDateString(locale(lang), { year: "numeric", month: "2-digit", day: "2-digit" }) : "—";
}

/** The locale's date with two-digit month, day, hour and minute, or "—". */
export function formatTime(text: string | null | undefined, lang: Lang): string {
  const date = valid(text);
  return date
    ? date.toLocaleString(locale(lang), { year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit" })
    : "—";
}

/** An e-mail already among the members, compared case-blind. */
export function alreadyMember(email: string, members: readonly { email: string }[]): boolean {
  const wanted = email.trim().toLowerCase();
  return members.some((m) => m.email.toLowerCase() === wanted);
}
