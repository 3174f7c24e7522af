// Locations proposed by automation agents, which a member sends or discards.
import { useState } from "react";
import type { Dictionary } from "../../text/dictionary";
import { discardPinDraft, postPinDraft, type PinDraft } from "./service";

export interface PinDraftsProps {
  text: Dictionary["chat"];
  drafts: readonly PinDraft[];
  onSent: () => void;
  onDiscarded: () => void;
}

export function PinDrafts({ text, drafts, onSent, onDiscarded }: PinDraftsProps) {
  const [busy, setBusy] = useState<{ id: string; action: "send" | "discard" } | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  if (drafts.length === 0) return null;

  const run = async (draft: PinDraft, action: "send" | "discard") => {
    setBusy({ id: draft.draft_id, action });
    setFailed(null);
    try {
      if (action === "send") {
        await postPinDraft(draft.draft_id);
        onSent();
      } else {
        await discardPinDraft(draft.draft_id);
        onDiscarded();
      }
    } catch {
      setFailed(draft.draft_id);
    } finally {
      setBusy(null);
    }
  };

  return (
    <section className="ch-drafts" aria-label={text.aiDraftsHeading(drafts.length)}>
      <h4>{text.aiDraftsHeading(drafts.length)}</h4>
      {drafts.map((d) => {
        const mine = busy?.id === d.draft_id ? busy.action : null;
        return (
          <div key={d.draft_id} className="ch-draft">
            <span className="ch-chip">{text.aiDraftPinLabel(d.page_index + 1)}</span>
            <p>{d.body}</p>
            <div className="ch-draft__actions">
              <button type="button" className="ch-btn" disabled={busy !== null} onClick={() => void run(d, "send")}>
                {mine === "send" ? text.aiDraftSending : text.aiDraftSend}
              </button>
              <button type="button" className="ch-btn" disabled={busy !== null} onClick={() => void run(d, "discard")}>
                {mine === "discard" ? text.aiDraftDiscarding : text.aiDraftDiscard}
              </button>
              {failed === d.draft_id && <span className="ch-error-inline" role="alert">{text.aiDraftError}</span>}
            </div>
          </div>
        );
      })}
    </section>
  );
}
