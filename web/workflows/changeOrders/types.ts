export const CHANGE_ORDER_REASONS = ["scope", "budget", "schedule", "design", "other"] as const;
export type ChangeOrderReason = (typeof CHANGE_ORDER_REASONS)[number];

export const CHANGE_ORDER_LINK_TYPES = ["submittal", "markup", "issue"] as const;
export type ChangeOrderLinkType = (typeof CHANGE_ORDER_LINK_TYPES)[number];

export interface ChangeOrder {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly title: string;
  readonly status: string;
  readonly reason_type: string;
  readonly description: string;
  readonly impact_amount: number | null;
  readonly created_by: string | null;
  readonly created_at: string;
}

export interface ChangeOrderLink {
  readonly id: string;
  readonly change_order_id: string;
  readonly linked_type: ChangeOrderLinkType;
  readonly linked_id: string;
  readonly impact_notes: string;
  readonly created_at: string;
}
