// The message field with mentions, the captured drawing location and the send button.
import { useState } from "react";
import type { Lang } from "../../text/language";
import type { Dictionary } from "../../text/dictionary";
import { encodeMentions, type MentionCandidate, type MentionPick } from "../mentions/mentions";
import { MentionInput } from "../mentions/MentionInput";
import type { PendingDrawingRef } from "./model";

export interface ComposerProps {
  text: Dictionary["chat"];
  lang: Lang;
  meId: string;
  placeholder: string;
  candidates: readonly MentionCandidate[];
  canAttachDrawing: boolean;
  pendingRef: PendingDrawingRef | null;
  onArm?: () => void;
  onClearRef?: () => void;
  /** Resolves when posted; a rejection keeps the text. */
  onSend: (body: string) => Promise<void>;
}

export function Composer({ text, lang, meId, placeholder, candidates, canAttachDrawing, pendingRef, onArm, onClearRef, onSend }: ComposerProps) {
  const [value, setValue] = useState("");
  const [picks, setPicks] = useState<MentionPick[]>([]);
  const [sending, setSending] = useState(false);
  const blank = value.trim() === "" && !pendingRef;

  const send = async () => {
    if (sending || blank) return;
    setSending(true);
    try {
      await onSend(encodeMentions(value, picks).trim());
      setValue("");
      setPicks([]);
    } catch {
      // The panel shows the error; the text stays for another try.
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="ch-composer">
      {pendingRef && (
        <div className="ch-pending">
          <span className="ch-chip">{text.locationChip(pendingRef.page + 1)}{pendingRef.sheetName ? ` · ${pendingRef.sheetName}` : ""}</span>
          <button type="button" className="ch-icon-btn" aria-label={text.clearAttachment} title={text.clearAttachment} onClick={onClearRef}>
            ×
          </button>
        </div>
      )}
      <div className="ch-composer__row">
        <MentionInput
          value={value}
          onChange={setValue}
          picks={picks}
          onPicksChange={setPicks}
          members={candidates}
          currentUserId={meId}
          lang={lang}
          placeholder={placeholder}
          disabled={sending}
          submitOnEnter
          onSubmitShortcut={() => void send()}
          align="up"
          rows={2}
          className="ch-input"
        />
        <div className="ch-composer__actions">
          <button
            type="button"
            className="ch-icon-btn"
            aria-label={text.attachLocation}
            title={canAttachDrawing ? text.attachLocation : text.attachUnavailable}
            disabled={!canAttachDrawing || !onArm}
            onClick={onArm}
          >
            📍
          </button>
          <button type="button" className="ch-send" disabled={sending || blank} onClick={() => void send()}>
            {text.send}
          </button>
        </div>
      </div>
    </div>
  );
}
