// The guest side: a page without a signed-in user reaches the record only through the
// procedures that take the token.
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import type { Client } from "../records/records";

export interface GuestRfi {
  readonly number: number;
  readonly subject: string;
  readonly status: string;
  readonly due_date: string | null;
  readonly body: string;
  readonly answer: string | null;
  readonly answered_at: string | null;
}
export interface GuestSubmittal {
  readonly number: number;
  readonly title: string;
  readonly status: string;
  readonly submittal_type: string;
  readonly spec_section: string | null;
  readonly revision: number;
}
export interface GuestIssue {
  readonly number: number;
  readonly title: string;
  readonly status: string;
  readonly priority: string;
  readonly due_date: string | null;
  readonly description: string | null;
}

export interface GuestView {
  readonly project_name: string;
  readonly token_scope: string;
  readonly responded: boolean;
  readonly rfi?: GuestRfi;
  readonly submittal?: GuestSubmittal;
  readonly issue?: GuestIssue;
}

export type GuestViewKind = "rfi" | "submittal" | "issue";

/** A view with a `submittal` key is a submittal, one with an `issue` key an issue, any other an RFI. */
export function guestViewKind(view: GuestView): GuestViewKind {
  if (view.submittal) return "submittal";
  if (view.issue) return "issue";
  return "rfi";
}

async function call(client: Client, name: string, args: Record<string, unknown>): Promise<GuestView> {
  const { data, error } = await requireClient(client).rpc(name, args);
  fail(error);
  return data as GuestView;
}

export const redeemExternalToken = (client: Client, token: string) => call(client, "redeem_external_token", { p_token: token });
export const externalRespondRfi = (client: Client, token: string, answer: string) =>
  call(client, "external_respond_rfi", { p_token: token, p_answer: answer });
export const externalRespondSubmittal = (client: Client, token: string, comment: string, disposition?: string) =>
  call(client, "external_respond_submittal", {
    p_token: token,
    p_comment: comment,
    ...(disposition ? { p_disposition: disposition } : {}),
  });
export const externalRespondIssue = (client: Client, token: string, comment: string) =>
  call(client, "external_respond_issue", { p_token: token, p_comment: comment });

export type GuestErrorKind = "type" | "size" | "denied" | "already" | "network" | "unknown";
const KINDS: readonly string[] = ["type", "size", "denied", "already", "network", "unknown"];

/** How the guest page explains a failure. */
export function guestErrorKind(error: unknown): GuestErrorKind {
  const code = (error as { code?: unknown } | null)?.code;
  if (typeof code === "string" && KINDS.includes(code)) return code as GuestErrorKind;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : String((error as { message?: unknown })?.message ?? "");
  if (message.includes("이미 사용")) return "already";
  if (error instanceof TypeError || /failed to fetch|networkerror|network request failed/iu.test(message)) return "network";
  return "unknown";
}
