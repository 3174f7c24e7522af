// An RFI as a bottom sheet: the question, then the answer or, for those who may, the form.
import { useState } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import type { Rfi } from "../../workflows/rfis/types";

interface RfiAnswerSheetProps {
  rfi: Rfi;
  projectName: string;
  canAnswer: boolean;
  onAnswer: (answer: string) => Promise<boolean>;
  onOpenInDrawing: () => void;
  onClose: () => void;
}

export function RfiAnswerSheet({ rfi, projectName, canAnswer, onAnswer, onOpenInDrawing, onClose }: RfiAnswerSheetProps) {
  const d = useDictionary();
  const t = d.mobile.rfi;
  const [answer, setAnswer] = useState("");
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    const text = answer.trim();
    if (busy || text === "") return;
    setBusy(true);
    if (await onAnswer(text)) setAnswer("");
    setBusy(false);
  };
  const statusLabel = (d.rfi.status as Record<string, string>)[rfi.status] ?? rfi.status;
  return (
    <div className="mb-sheet-backdrop" onClick={onClose}>
      <div className="mb-bottom-sheet" role="dialog" aria-modal="true" aria-labelledby="mb-rfi-title" onClick={(e) => e.stopPropagation()}>
        <h2 id="mb-rfi-title">
          RFI-{rfi.number} {rfi.subject}
        </h2>
        <div className="mb-chips">
          <span className="dv-badge dv-badge--neutral">{statusLabel}</span>
          {rfi.due_date && <span className="dv-badge dv-badge--neutral">{t.due(rfi.due_date)}</span>}
          <span className="dv-badge dv-badge--neutral">{projectName}</span>
        </div>
        <h3>{t.question}</h3>
        <p className="mb-text">{rfi.question}</p>
        <h3>{canAnswer && !rfi.answer ? t.answerCompose : t.answer}</h3>
        {rfi.answer ? (
          <p className="mb-text">{rfi.answer}</p>
        ) : canAnswer ? (
          <form
            className="mb-answer"
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            <textarea className="mb-textarea" rows={4} placeholder={t.answerPh} aria-label={t.answerPh} value={answer} onChange={(e) => setAnswer(e.target.value)} />
            <ShellButton type="submit" variant="primary" block busy={busy} disabled={answer.trim() === ""}>
              {busy ? t.answerSubmitting : t.answerSubmit}
            </ShellButton>
          </form>
        ) : (
          <p className="mb-muted">{t.notAnswered}</p>
        )}
        <div className="mb-sheet-actions">
          {rfi.sheet_id && (
            <ShellButton icon="pin" onClick={onOpenInDrawing}>
              {t.openInDrawing}
            </ShellButton>
          )}
          <ShellButton variant="ghost" onClick={onClose}>
            {d.mobile.common.close}
          </ShellButton>
        </div>
      </div>
    </div>
  );
}
