// The change-order data service; every write goes through a procedure.
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { deleteRow, listChildRows, type Client } from "../records/records";
import type { ChangeOrder, ChangeOrderLink, ChangeOrderLinkType, ChangeOrderReason } from "./types";

export const listChangeOrders = (client: Client, projectId: string) =>
  listChildRows<ChangeOrder>(client, "change_orders", "project_id", projectId, "number");
export const listChangeOrderLinks = (client: Client, changeOrderId: string) =>
  listChildRows<ChangeOrderLink>(client, "change_order_links", "change_order_id", changeOrderId);

async function call<T>(client: Client, name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await requireClient(client).rpc(name, args);
  fail(error);
  return data as T;
}

export interface ChangeOrderDraft {
  readonly projectId: string;
  readonly title: string;
  readonly reasonType?: ChangeOrderReason;
  readonly description?: string;
  readonly impactAmount?: number | null;
  readonly links?: readonly { linked_type: ChangeOrderLinkType; linked_id: string }[];
}

export const createChangeOrder = (client: Client, draft: ChangeOrderDraft) =>
  call<{ id: string }>(client, "create_change_order", {
    p_project: draft.projectId,
    p_title: draft.title,
    p_reason_type: draft.reasonType ?? "other",
    p_description: draft.description ?? "",
    p_impact_amount: draft.impactAmount ?? null,
    p_links: draft.links ?? [],
  });

export const approveChangeOrder = (client: Client, id: string) =>
  call<ChangeOrder>(client, "approve_change_order", { p_co_id: id, p_approval_notes: null });
export const setChangeOrderStatus = (client: Client, id: string, status: string, expected: string | null) =>
  call<ChangeOrder>(client, "set_change_order_status", { p_co_id: id, p_status: status, p_expected: expected });
export const deleteChangeOrder = (client: Client, id: string) => deleteRow(client, "change_orders", id);
export const addChangeOrderLink = (client: Client, id: string, type: ChangeOrderLinkType, linkedId: string) =>
  call<ChangeOrderLink>(client, "add_change_order_link", {
    p_co_id: id,
    p_linked_type: type,
    p_linked_id: linkedId,
    p_impact_notes: "",
  });
export const removeChangeOrderLink = (client: Client, linkId: string) =>
  call<null>(client, "remove_change_order_link", { p_link_id: linkId });
