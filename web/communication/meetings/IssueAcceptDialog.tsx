// Accepting an issue proposal: the drawing (found from the minutes' sheet hint when it can
// be) and its page; the pin starts at the page's origin.
import { useId, useState } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import type { SheetView } from "../../projects/service";
import { DICTIONARIES } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import { errorText } from "../../workflows/status";
import { revisedAfterMeeting } from "./proposal-view";
import { sheetForHint } from "./rules";
import { acceptProposalAsIssue, type Meeting, type MeetingProposal } from "./service";

interface IssueAcceptDialogProps {
  proposal: MeetingProposal;
  meeting: Meeting;
  sheets: readonly SheetView[];
  lang: Lang;
  onClose: () => void;
  onAccepted: () => void;
}

export function IssueAcceptDialog({ proposal, meeting, sheets, lang, onClose, onAccepted }: IssueAcceptDialogProps) {
  const text = DICTIONARIES[lang].meeting;
  const formId = useId();
  const hinted = sheetForHint(sheets, proposal.sheet_hint);
  const [sheetId, setSheetId] = useState(hinted?.id ?? "");
  const [page, setPage] = useState(0);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const sheet = sheets.find((s) => s.id === sheetId) ?? null;

  const save = async () => {
    if (!sheet || busy) return;
    setBusy(true);
    setError("");
    try {
      await acceptProposalAsIssue(proposal, meeting, sheet.id, page);
      onAccepted();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };
  return (
    <ShellDialog
      title={text.issueDialogTitle}
      onClose={() => !busy && onClose()}
      footer={
        <>
          <ShellButton variant="ghost" disabled={busy} onClick={onClose}>{text.cancel}</ShellButton>
          <ShellButton variant="primary" type="submit" form={formId} disabled={busy || !sheet}>{text.kindIssueAccept}</ShellButton>
        </>
      }
    >
      <form id={formId} className="mt-form" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        {error && <p className="rec-error" role="alert">{error}</p>}
        {proposal.sheet_hint && !hinted && <p className="rec-note">{text.sheetHintMiss.replace("{hint}", proposal.sheet_hint)}</p>}
        <label>
          {text.issueSheet}
          <select required value={sheetId} onChange={(e) => { setSheetId(e.target.value); setPage(0); }}>
            <option value="">{text.issueSheetPh}</option>
            {sheets.map((s) => (
              <option key={s.id} value={s.id}>{s.code ? `${s.code} · ${s.name}` : s.name}</option>
            ))}
          </select>
        </label>
        {sheet && sheet.pageCount > 1 && (
          <label>
            {text.issuePage}
            <select value={page} onChange={(e) => setPage(Number(e.target.value))}>
              {Array.from({ length: sheet.pageCount }, (_, i) => <option key={i} value={i}>{i + 1}</option>)}
            </select>
          </label>
        )}
        {sheet && revisedAfterMeeting(sheet, meeting.held_at) && <p className="rec-note">{text.sheetRevisedWarn.replace("{date}", meeting.held_at)}</p>}
        <p className="rec-muted">{text.issuePinNote}</p>
      </form>
    </ShellDialog>
  );
}
