// The AI proxy's report calls: analysing a template set, summarising a report and redrafting
// one of its sections. Each runs as the signed-in caller.
import type { SupabaseClient } from "@supabase/supabase-js";
import { settings } from "../core/config";
import { ApiError, type ApiErrorCode } from "../core/diag/api-error";
import type { TemplateSection } from "./templates/types";

type Fetch = typeof globalThis.fetch;

async function accessToken(client: SupabaseClient): Promise<string | null> {
  const { data } = await client.auth.getSession();
  return data.session?.access_token ?? null;
}

function errorOf(body: string, status: number): string {
  try {
    const error = (JSON.parse(body) as { error?: unknown }).error;
    if (typeof error === "string" && error.trim() !== "") return error;
  } catch {
    // not JSON: the status says it
  }
  return `HTTP ${status}`;
}

async function postReportProxy(
  path: "template-analyze" | "report-summary",
  body: unknown,
  token: string | null,
  failure: ApiErrorCode,
  send: Fetch,
): Promise<Record<string, unknown>> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  let response: Response;
  try {
    response = await send(`${settings.webOrigin}/api/ax/${path}`, { method: "POST", headers, body: JSON.stringify(body) });
  } catch {
    throw new ApiError("aiProxyUnreachable");
  }
  const text = await response.text();
  if (!response.ok) throw new ApiError(failure, errorOf(text, response.status), { status: response.status });
  try {
    const answer = JSON.parse(text) as unknown;
    return answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  } catch {
    throw new ApiError(failure, `HTTP ${response.status}`, { status: response.status });
  }
}

export async function analyzeTemplateSet(
  client: SupabaseClient,
  setId: string,
  send: Fetch = globalThis.fetch,
): Promise<{ sections: TemplateSection[]; truncated: boolean }> {
  const token = await accessToken(client);
  if (!token) throw new ApiError("authRequired");
  const answer = await postReportProxy("template-analyze", { setId }, token, "templateAnalyzeFailed", send);
  return { sections: Array.isArray(answer.sections) ? (answer.sections as TemplateSection[]) : [], truncated: answer.truncated === true };
}

export async function requestReportSummary(
  client: SupabaseClient,
  reportId: string,
  send: Fetch = globalThis.fetch,
): Promise<{ summary: string; truncated: boolean }> {
  const answer = await postReportProxy("report-summary", { reportId }, await accessToken(client), "aiSummaryFailed", send);
  return { summary: typeof answer.summary === "string" ? answer.summary : "", truncated: answer.truncated === true };
}

export async function requestSectionDraft(
  client: SupabaseClient,
  reportId: string,
  sectionTitle: string,
  feedback?: string,
  send: Fetch = globalThis.fetch,
): Promise<{ text: string }> {
  const body = { reportId, sectionTitle, feedback: feedback ?? "" };
  const answer = await postReportProxy("report-summary", body, await accessToken(client), "aiDraftFailed", send);
  return { text: typeof answer.text === "string" ? answer.text : "" };
}
