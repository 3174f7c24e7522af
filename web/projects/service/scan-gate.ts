// The only way a drawing file reaches its stored path: into quarantine through a signed,
// single-use URL, then promoted by the server's scan.
import type { SupabaseClient } from "@supabase/supabase-js";
import { ApiError } from "../../core/diag/api-error";
import { defaultPutTransport, type PutTransport } from "./put-transport";

export interface ScanGateRequest {
  sheetId: string;
  realPath: string;
  file: Blob;
  onProgress?: (percent: number) => void;
  put?: PutTransport;
}

interface FunctionAnswer {
  data: unknown;
  error: { message: string } | null;
}

async function callScan(client: SupabaseClient, body: Record<string, string>): Promise<Record<string, unknown>> {
  const { data, error } = (await client.functions.invoke("upload-scan", { body })) as FunctionAnswer;
  if (error) throw new Error(await functionErrorMessage(error));
  return data && typeof data === "object" ? (data as Record<string, unknown>) : {};
}

// A function's refusal carries its own message in the answer body.
export async function functionErrorMessage(error: { message: string; context?: unknown }): Promise<string> {
  const context = error.context;
  if (context instanceof Response) {
    try {
      const body = (await context.clone().json()) as { message?: unknown; error?: unknown };
      const text = body.message ?? body.error;
      if (typeof text === "string" && text) return text;
    } catch {
      // Not JSON: the library's own message stands.
    }
  }
  return error.message;
}

/** The message of a storage refusal's JSON body. */
export function httpFailureDetail(text: string): string | undefined {
  try {
    const body = JSON.parse(text) as { message?: unknown; error?: unknown };
    const detail = body.message ?? body.error;
    return typeof detail === "string" ? detail : undefined;
  } catch {
    return undefined;
  }
}

export async function uploadThroughScan(client: SupabaseClient, request: ScanGateRequest): Promise<void> {
  const { sheetId, realPath } = request;
  const grant = await callScan(client, { action: "authorize", sheet_id: sheetId, real_path: realPath });
  const signedUrl = grant.signedUrl;
  if (typeof signedUrl !== "string" || !signedUrl || typeof grant.quarantine_path !== "string" || !grant.quarantine_path) {
    throw new ApiError("uploadAuthDenied");
  }

  const form = new FormData();
  form.append("cacheControl", "3600");
  form.append("", request.file);
  const report = request.onProgress ?? (() => {});
  const put = request.put ?? defaultPutTransport();
  let answer;
  try {
    answer = await put(signedUrl, form, { "x-upsert": "false" }, (loaded, total) => {
      if (total > 0) report(Math.min(99, Math.round((loaded / total) * 100)));
    });
  } catch (error) {
    throw new ApiError("uploadNetworkError", error instanceof Error ? error.message : String(error));
  }
  if (answer.status < 200 || answer.status >= 300) {
    throw new ApiError("uploadHttpFailed", httpFailureDetail(answer.text), { status: answer.status });
  }
  report(100);

  const verdict = await callScan(client, { action: "promote", sheet_id: sheetId, real_path: realPath });
  if (verdict.status !== "clean") {
    throw new ApiError("uploadSecurityRejected", typeof verdict.status === "string" ? verdict.status : undefined);
  }
}
