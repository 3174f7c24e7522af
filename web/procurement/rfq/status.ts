// The colours of RFQ statuses and link states, and which link belongs to which supplier.
import { externalLinkStatus, type ExternalLinkStatus, type ExternalToken } from "../../workflows/guest/links";
import type { RfqSupplier } from "./types";

const RFQ_STATUS_COLORS: Readonly<Record<string, string>> = {
  draft: "var(--color-gray-500,  #6b7280)",
  sent: "var(--color-blue-500)",
  awarded: "var(--a-600)",
  closed: "var(--color-gray-400,  #9ca3af)",
  void: "var(--color-red-400,   #f87171)",
};
export const rfqStatusColor = (status: string) => RFQ_STATUS_COLORS[status] ?? "#6b7280";

const LINK_COLORS: Readonly<Record<ExternalLinkStatus, string>> = {
  active: "var(--color-blue-500)",
  viewed: "var(--color-blue-500)",
  responded: "var(--a-600)",
  expired: "var(--color-gray-400,  #9ca3af)",
  revoked: "var(--color-red-400,   #f87171)",
};
export const linkStateColor = (state: ExternalLinkStatus) => LINK_COLORS[state];

const emailKey = (email: string | null | undefined) => (email ?? "").trim().toLowerCase();

/** The state of a supplier's newest link (newer links retire older ones); none when its
 *  e-mail is blank or shared with another supplier of the request. */
export function supplierLinkState(
  supplier: Pick<RfqSupplier, "contact_email">,
  suppliers: readonly Pick<RfqSupplier, "contact_email">[],
  linksNewestFirst: readonly ExternalToken[],
  now: Date = new Date(),
): ExternalLinkStatus | null {
  const key = emailKey(supplier.contact_email);
  if (!key || suppliers.filter((s) => emailKey(s.contact_email) === key).length !== 1) return null;
  const link = linksNewestFirst.find((l) => emailKey(l.email) === key);
  return link ? externalLinkStatus(link, now) : null;
}
