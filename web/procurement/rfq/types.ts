// Requests for quotation as the backend holds them.

export const RFQ_STATUSES = ["draft", "sent", "awarded", "closed", "void"] as const;
export type RfqStatus = (typeof RFQ_STATUSES)[number];

export interface Rfq {
  id: string;
  project_id: string;
  number: number;
  title: string;
  notes: string | null;
  due_date: string | null;
  status: RfqStatus | string;
  created_at: string;
}
export interface RfqLine {
  id: string;
  rfq_id: string;
  project_id: string;
  material_name: string;
  qty: number | null;
  unit: string | null;
  notes: string | null;
  sort_order: number;
}
export interface RfqSupplier {
  id: string;
  rfq_id: string;
  project_id: string;
  name: string;
  contact_email: string | null;
  contact_phone: string | null;
  created_at: string;
}
export interface RfqActivity {
  id: string;
  rfq_id: string;
  kind: string;
  from_val: string | null;
  to_val: string | null;
  created_at: string;
}
export interface Quote {
  id: string;
  rfq_id: string;
  supplier_id: string;
  total_amount: number | null;
  valid_until: string | null;
  note: string | null;
  is_awarded: boolean;
  created_at: string;
}
export interface QuoteLine {
  quote_id: string;
  rfq_line_id: string;
  unit_price: number;
}
export interface RfqAttachment {
  id: string;
  rfq_id: string;
  sheet_id: string;
  project_id: string;
  caption: string | null;
  created_at: string;
}
export interface MarkupComment {
  id: string;
  rfq_id: string;
  sheet_id: string;
  author: string | null;
  ext_email: string | null;
  body: string;
  created_at: string;
}

export interface QuoteGuestLine {
  id: string;
  material_name: string;
  notes: string | null;
  qty: number | null;
  unit: string | null;
}
export interface QuoteGuestView {
  project_name: string;
  token_scope: string;
  responded: boolean;
  rfq: { number: number; title: string; due_date: string | null; status: string; lines: QuoteGuestLine[] };
  attachments: { sheet_id: string; sheet_name: string; sheet_no: string | null; caption: string | null }[];
}
export interface GuestComment {
  id: string;
  body: string;
  created_at: string;
  author_kind: "member" | "external";
  author_label: string | null;
}

export interface QuoteLineSent {
  rfq_line_id: string;
  unit_price: number;
  qty: number | null;
}
