// Guest attachments: the type and size check before any request, the grant of
// "external-upload", the signed upload with progress and the registration with the token.
import { requireClient } from "../../core/backend/client";
import { defaultPutTransport, type PutTransport } from "../../projects/service/put-transport";
import { functionErrorMessage, httpFailureDetail } from "../../projects/service/scan-gate";
import type { Client } from "../records/records";

export type ExternalUploadCode = "type" | "size" | "denied" | "unknown";

export class ExternalUploadError extends Error {
  readonly code: ExternalUploadCode;
  readonly detail: string;
  constructor(code: ExternalUploadCode, detail: string) {
    super(`external upload failed: ${code}`);
    this.name = "ExternalUploadError";
    this.code = code;
    this.detail = detail;
  }
}

export type GuestUploadKind = "issue" | "submittal";

export const GUEST_PHOTO_TYPES: readonly string[] = ["image/png", "image/jpeg", "image/webp"];
export const GUEST_FILE_TYPES: readonly string[] = ["application/pdf", ...GUEST_PHOTO_TYPES];
export const GUEST_PHOTO_LIMIT_MB = 10;
const GUEST_PHOTO_MAX_BYTES = GUEST_PHOTO_LIMIT_MB * 1024 * 1024;

/** Refuses a file the kind does not take; submittal files have no size check here. */
export function checkGuestFile(kind: GuestUploadKind, file: { readonly type: string; readonly size: number }): void {
  const types = kind === "issue" ? GUEST_PHOTO_TYPES : GUEST_FILE_TYPES;
  if (!types.includes(file.type)) throw new ExternalUploadError("type", file.type || "(없음)");
  if (kind === "issue" && file.size > GUEST_PHOTO_MAX_BYTES) throw new ExternalUploadError("size", `${file.size}B`);
}

export interface GuestUploadOptions {
  onProgress?: (percent: number) => void;
  put?: PutTransport;
}

interface Grant {
  readonly path?: unknown;
  readonly token?: unknown;
  readonly signedUrl?: unknown;
}

async function attachAsGuest(
  client: Client,
  kind: GuestUploadKind,
  token: string,
  file: File,
  options: GuestUploadOptions,
): Promise<{ path: string; name: string }> {
  checkGuestFile(kind, file);
  const c = requireClient(client);
  const { data, error } = await c.functions.invoke("external-upload", { body: { token, contentType: file.type } });
  if (error) throw new ExternalUploadError("denied", await functionErrorMessage(error));
  const grant = (data ?? {}) as Grant;
  if (typeof grant.path !== "string" || !grant.path || typeof grant.token !== "string" || !grant.token || typeof grant.signedUrl !== "string") {
    throw new ExternalUploadError("denied", "no grant");
  }

  const form = new FormData();
  form.append("cacheControl", "3600");
  form.append("", file);
  const report = options.onProgress ?? (() => {});
  let answer;
  try {
    answer = await (options.put ?? defaultPutTransport())(grant.signedUrl, form, { "x-upsert": "false" }, (loaded, total) => {
      if (total > 0) report(Math.min(99, Math.round((loaded / total) * 100)));
    });
  } catch (failure) {
    throw new ExternalUploadError("unknown", failure instanceof Error ? failure.message : String(failure));
  }
  if (answer.status < 200 || answer.status >= 300) {
    throw new ExternalUploadError("unknown", httpFailureDetail(answer.text) ?? `HTTP ${answer.status}`);
  }
  report(100);

  const procedure = kind === "issue" ? "external_attach_issue_photo" : "external_attach_submittal";
  const attached = await c.rpc(procedure, { p_token: token, p_path: grant.path, p_caption: file.name });
  if (attached.error) throw new ExternalUploadError("denied", attached.error.message);
  return { path: grant.path, name: file.name };
}

export const attachIssuePhotoAsGuest = (client: Client, token: string, file: File, options: GuestUploadOptions = {}) =>
  attachAsGuest(client, "issue", token, file, options);
export const attachSubmittalFileAsGuest = (client: Client, token: string, file: File, options: GuestUploadOptions = {}) =>
  attachAsGuest(client, "submittal", token, file, options);
