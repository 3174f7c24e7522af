import { fillPlaceholders, type Translator } from "../../text/translator";

export const API_ERROR_CODES = [
  "authRequired",
  "network",
  "reportDeleteDenied",
  "reportStatusDenied",
  "summaryTooLong",
  "summarySaveDenied",
  "reportScheduleSaveDenied",
  "reportConflict",
  "templateReportSaveDenied",
  "templateReportEditDenied",
  "aiProxyUnreachable",
  "aiDraftFailed",
  "aiSummaryFailed",
  "templatePartDeleteDenied",
  "rfqNotDraft",
  "templateSetDeleteDenied",
  "docTextExtractFailed",
  "docTooLong",
  "templateAnalyzeFailed",
  "templateSectionAppendDenied",
  "templateVersionCheckFailed",
  "templateArchiveDenied",
  "uploadHttpFailed",
  "uploadNetworkError",
  "uploadAuthDenied",
  "uploadSecurityRejected",
  "sheetDeleteBlockedByDeps",
  "sheetDeleteLocked",
  "sheetUploadLocked",
  "projectDeleteDenied",
  "inspectionLogDeleteLocked",
  "dailyLogDeleteLocked",
  "dailyLogSaveDenied",
  "inspectionLogSaveDenied",
] as const;
export type ApiErrorCode = (typeof API_ERROR_CODES)[number];

export interface ApiErrorPayload {
  status?: number;
  length?: number;
  deps?: string;
}

/** A failure the user can act on; its code selects the dictionary text. */
export class ApiError extends Error {
  override readonly name = "ApiError";
  constructor(
    readonly code: ApiErrorCode,
    readonly detail?: string,
    readonly payload?: ApiErrorPayload,
  ) {
    super(`api error: ${code}${detail ? ` (${detail})` : ""}`);
  }
}

/** A lost race: another user changed the record first (SQL state 40001, or "STALE_…"). */
export function isStaleWrite(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const { code, message } = error as { code?: unknown; message?: unknown };
  return code === "40001" || (typeof message === "string" && message.startsWith("STALE_"));
}

/** The backend's failure as the user should meet it: a lost race asks for a reload and retry. */
export function backendFailure(error: { message: string; code?: string }): Error {
  return isStaleWrite(error) ? new ApiError("reportConflict", error.message) : new Error(error.message);
}

export function apiErrorMessage(error: unknown, t: Translator): string {
  if (!(error instanceof ApiError)) return t(isStaleWrite(error) ? "apiErr_reportConflict" : "apiErr_unknown");
  const values: Record<string, string | number> = {};
  for (const [key, value] of Object.entries(error.payload ?? {})) {
    if (value !== undefined) values[key] = value as string | number;
  }
  return fillPlaceholders(t(`apiErr_${error.code}`), values);
}

export function apiErrorDetail(error: unknown): string {
  if (error instanceof ApiError) return error.detail ?? error.message;
  if (error instanceof Error) return error.message;
  return String(error);
}
