// The buttons a manager gets on a change order, by status.
import type { Client } from "../records/records";
import { approveChangeOrder, setChangeOrderStatus } from "./service";

export type ChangeOrderAction = "submit" | "approve" | "reject" | "close" | "reopen";

const BY_STATUS: Readonly<Record<string, readonly ChangeOrderAction[]>> = {
  draft: ["submit"],
  open: ["approve", "reject"],
  approved: ["close"],
  rejected: ["reopen"],
};

export function changeOrderActions(status: string, canManage: boolean): readonly ChangeOrderAction[] {
  return canManage ? (BY_STATUS[status] ?? []) : [];
}

export function runChangeOrderAction(client: Client, id: string, action: ChangeOrderAction): Promise<unknown> {
  switch (action) {
    case "submit":
      return setChangeOrderStatus(client, id, "open", "draft");
    case "approve":
      return approveChangeOrder(client, id);
    case "reject":
      return setChangeOrderStatus(client, id, "rejected", "open");
    case "close":
      return setChangeOrderStatus(client, id, "closed", "approved");
    case "reopen":
      return setChangeOrderStatus(client, id, "open", "rejected");
  }
}

/** "#" and the first 8 characters of the linked id. */
export const shortLinkId = (id: string) => `#${id.slice(0, 8)}`;

/** The preset's label, else the type label with the short id. */
export function presetLinkLabel(preset: { label?: string; id: string }, typeLabel: string): string {
  return preset.label || `${typeLabel} ${shortLinkId(preset.id)}`;
}
