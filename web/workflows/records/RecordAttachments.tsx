// The attachment list of an RFI or a submittal: display names, guest uploads marked as such,
// downloads in a new tab and one upload at a time.
import { useRef } from "react";
import { Icon } from "../../core/ui/icon";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { attachmentDisplayName } from "./records";

export interface RecordAttachmentsProps {
  heading: string;
  attachments: readonly { id: string; storage_path: string; caption: string; uploaded_by: string | null; ext_email?: string | null }[];
  texts: { download: string; upload: string; external: string };
  /** Guest uploads exist only where the record takes them (submittals). */
  marksGuests: boolean;
  canUpload: boolean;
  busy: boolean;
  onUpload: (file: File) => void;
  onDownload: (path: string) => void;
}

export function RecordAttachments({ heading, attachments, texts, marksGuests, canUpload, busy, onUpload, onDownload }: RecordAttachmentsProps) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <section className="rec-section">
      <h3>{heading}</h3>
      <ul className="rec-list">
        {attachments.map((a) => (
          <li key={a.id} className="rec-row">
            {marksGuests && !a.uploaded_by && (
              <span className="rec-chip">
                <Icon name="share" size={12} /> {a.ext_email ? `${texts.external} · ${a.ext_email}` : texts.external}
              </span>
            )}
            <span>{attachmentDisplayName(a)}</span>
            <ShellButton size="sm" variant="ghost" onClick={() => onDownload(a.storage_path)}>{texts.download}</ShellButton>
          </li>
        ))}
      </ul>
      {canUpload && (
        <>
          <input ref={input} type="file" hidden onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = "";
            if (file) onUpload(file);
          }} />
          <ShellButton size="sm" disabled={busy} onClick={() => input.current?.click()}>{texts.upload}</ShellButton>
        </>
      )}
    </section>
  );
}

/** Opens a signed download link in a new tab without an opener. */
export async function openSignedDownload(url: Promise<string | null>): Promise<void> {
  const href = await url;
  if (href) window.open(href, "_blank", "noopener,noreferrer");
}
