// One meeting: its minutes, the AI analysis, deletion and the proposals to accept, link or
// dismiss, one action at a time.
import { useCallback, useEffect, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import type { ProjectView } from "../../projects/service";
import { DICTIONARIES } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import { errorText } from "../../workflows/status";
import { IssueAcceptDialog } from "./IssueAcceptDialog";
import { ProposalCard } from "./ProposalCard";
import { ACCEPT_OK, ANALYSIS_BADGE, proposalsInOrder } from "./proposal-view";
import {
  acceptProposalAsDecision, acceptProposalAsRfi, acceptProposalAsTask, deleteMeeting, extractMeetingProposals, listMeetingProposals,
  resolveMeetingProposal, type Meeting, type MeetingProposal,
} from "./service";

interface MeetingDialogProps {
  meeting: Meeting;
  project: ProjectView;
  meId: string;
  lang: Lang;
  canWrite: boolean;
  onClose: () => void;
  onChanged: () => Promise<void>;
}

export function MeetingDialog({ meeting, project, meId, lang, canWrite, onClose, onChanged }: MeetingDialogProps) {
  const text = DICTIONARIES[lang].meeting;
  const toast = useToast();
  const confirm = useConfirm();
  const [proposals, setProposals] = useState<MeetingProposal[]>([]);
  const [error, setError] = useState("");
  const [truncated, setTruncated] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [issueFor, setIssueFor] = useState<MeetingProposal | null>(null);
  const mayDelete = canWrite && (meeting.created_by === meId || project.myRole === "owner");

  const reload = useCallback(async () => {
    try {
      setProposals(await listMeetingProposals(meeting.id));
    } catch (failure) {
      setError(errorText(failure));
    }
  }, [meeting.id]);
  useEffect(() => void reload(), [reload]);

  /** Runs one action at a time; its toast on success, its message in the error bar otherwise. */
  const run = async (key: string, work: () => Promise<string | void>) => {
    if (busy) return;
    setBusy(key);
    setError("");
    try {
      const done = await work();
      if (done) toast.success(done);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(null);
      await reload();
      await onChanged();
    }
  };

  const open = proposals.filter((p) => p.status === "proposed").length;
  const analyze = async () => {
    if (meeting.analysis_status !== "pending" && open > 0) {
      const yes = await confirm({ title: text.reanalyzeConfirmTitle, message: text.reanalyzeConfirm(open), confirmLabel: text.reanalyzeConfirmYes });
      if (!yes) return;
    }
    await run("analyze", async () => {
      const answer = await extractMeetingProposals(meeting.id);
      setTruncated(answer.truncated);
      return text.analyzeDoneToast(answer.count);
    });
  };
  const remove = async () => {
    const yes = await confirm({ title: text.deleteConfirmTitle, message: text.deleteConfirm, confirmLabel: text.deleteConfirmYes, danger: true });
    if (!yes || busy) return;
    setBusy("delete");
    try {
      await deleteMeeting(meeting.id);
      toast.success(text.deletedOk);
      onClose();
      await onChanged();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(null);
    }
  };
  const accept = (p: MeetingProposal) => {
    if (p.kind === "issue") return setIssueFor(p);
    void run(p.id, async () => {
      if (p.kind === "decision") await acceptProposalAsDecision(p, meeting);
      else if (p.kind === "rfi") await acceptProposalAsRfi(p, meeting);
      else await acceptProposalAsTask(p);
      return text[ACCEPT_OK[p.kind]];
    });
  };

  return (
    <ShellDialog
      wide
      title={meeting.title}
      right={<span className={`mt-badge mt-badge--${meeting.analysis_status}`}>{text[ANALYSIS_BADGE[meeting.analysis_status]]}</span>}
      onClose={() => !busy && onClose()}
      footer={mayDelete && <ShellButton variant="danger" disabled={busy !== null} onClick={() => void remove()}>{text.delete}</ShellButton>}
    >
      <div className="mt-dialog">
        <p className="rec-muted">{[meeting.held_at, meeting.meeting_type, meeting.attendees].filter(Boolean).join(" · ")}</p>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <details className="mt-body">
          <summary>{text.bodyLabel}</summary>
          <pre>{meeting.body}</pre>
        </details>
        {canWrite && (
          <div className="mt-analyze">
            <ShellButton variant="primary" disabled={busy !== null} onClick={() => void analyze()}>
              {busy === "analyze" ? text.analyzing : meeting.analysis_status === "pending" ? text.analyze : text.reanalyze}
            </ShellButton>
            <span className="rec-muted">{text.analyzeNote}</span>
          </div>
        )}
        {truncated && <p className="rec-note" role="status">{text.truncatedNote}</p>}
        <h3>{text.proposals}</h3>
        {proposals.length === 0 ? (
          <p className="rec-muted">{meeting.analysis_status === "pending" ? text.noProposals : text.noProposalsAfter}</p>
        ) : (
          <ul className="mt-proposals">
            {proposalsInOrder(proposals).map((p) => (
              <ProposalCard
                key={p.id}
                proposal={p}
                lang={lang}
                canWrite={canWrite}
                busy={busy !== null}
                onAccept={() => accept(p)}
                onLink={() => void run(p.id, async () => {
                  await resolveMeetingProposal(p.id, "accept", p.duplicate_hint!.kind, p.duplicate_hint!.id);
                  return text.linkOk;
                })}
                onDismiss={() => void run(p.id, async () => {
                  await resolveMeetingProposal(p.id, "dismiss");
                  return text.dismissOk;
                })}
              />
            ))}
          </ul>
        )}
      </div>
      {issueFor && (
        <IssueAcceptDialog
          proposal={issueFor}
          meeting={meeting}
          sheets={project.sheets}
          lang={lang}
          onClose={() => setIssueFor(null)}
          onAccepted={() => {
            setIssueFor(null);
            toast.success(text.acceptOkIssue);
            void reload();
            void onChanged();
          }}
        />
      )}
    </ShellDialog>
  );
}
