// The attachment slot of the guest form: the picker, the upload with its progress, the
// attached file names and the failure line.
import { useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import { Icon } from "../../core/ui/icon";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { external } from "./external-text";
import { guestErrorKind } from "./guest-service";
import {
  attachIssuePhotoAsGuest,
  attachSubmittalFileAsGuest,
  ExternalUploadError,
  GUEST_FILE_TYPES,
  GUEST_PHOTO_LIMIT_MB,
  type GuestUploadKind,
} from "./guest-upload";

type ExternalText = (typeof external)["ko"];

/** The guest page's text for a failure of an attachment or of the response. */
export function guestFailureText(error: unknown, text: ExternalText, fallback: string): string {
  switch (guestErrorKind(error)) {
    case "type":
      return text.attachTypeError;
    case "size":
      return text.attachSizeError(GUEST_PHOTO_LIMIT_MB);
    case "already":
      return text.alreadySubmitted;
    case "denied":
      return text.attachDeniedError;
    default:
      return fallback;
  }
}

export interface GuestAttachmentsProps {
  kind: GuestUploadKind;
  token: string;
  text: ExternalText;
  /** While the response is being sent. */
  sending: boolean;
  onBusyChange: (busy: boolean) => void;
}

export function GuestAttachments({ kind, token, text, sending, onBusyChange }: GuestAttachmentsProps) {
  const input = useRef<HTMLInputElement>(null);
  const [percent, setPercent] = useState<number | null>(null);
  const [names, setNames] = useState<string[]>([]);
  const [failure, setFailure] = useState("");
  const busy = percent !== null;

  const attach = async (file: File) => {
    setFailure("");
    if (!GUEST_FILE_TYPES.includes(file.type)) {
      setFailure(text.attachTypeError);
      return;
    }
    setPercent(0);
    onBusyChange(true);
    try {
      const upload = kind === "issue" ? attachIssuePhotoAsGuest : attachSubmittalFileAsGuest;
      const done = await upload(supabase, token, file, { onProgress: setPercent });
      setNames((shown) => [...shown, done.name]);
    } catch (error) {
      const code = error instanceof ExternalUploadError ? error.code : guestErrorKind(error);
      const detail = error instanceof ExternalUploadError ? error.detail : String(error);
      diagLog("error", "external", "첨부 실패", { code, detail });
      setFailure(guestFailureText(error, text, text.attachError));
    } finally {
      setPercent(null);
      onBusyChange(false);
    }
  };

  return (
    <div className="gst-attach">
      <p className="gst-muted">{kind === "issue" ? text.issuePhotoHint(GUEST_PHOTO_LIMIT_MB) : text.attachHint}</p>
      <input
        ref={input}
        type="file"
        hidden
        accept={GUEST_FILE_TYPES.join(",")}
        disabled={busy || sending}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) void attach(file);
        }}
      />
      <span className="gst-attach__controls">
        <ShellButton type="button" size="sm" disabled={busy || sending} onClick={() => input.current?.click()}>
          {busy ? text.attaching : text.attach}
        </ShellButton>
        {busy && <progress max={100} value={percent} aria-label={text.attaching} />}
      </span>
      {failure && <p className="gst-error" role="alert">{failure}</p>}
      {names.length > 0 && (
        <ul className="gst-attach__list">
          {names.map((name, index) => (
            <li key={`${index}:${name}`}>
              <Icon name="check" size={14} /> {name}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
