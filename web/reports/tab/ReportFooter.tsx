// The actions every report shares: delete a draft, the PDF, review and back, and publishing
// behind its gate and a confirmation.
import type { ReactNode } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { deleteProjectReport, publishProjectReport, setProjectReportStatus, type ProjectReport } from "../service";
import { publishGate } from "./kinds";
import { downloadReportPdf } from "./reportPdf";
import type { useReportAction } from "./useReportAction";

export interface ReportFooterProps {
  report: ProjectReport;
  project: ProjectView;
  meId: string;
  canWrite: boolean;
  action: ReturnType<typeof useReportAction>;
  /** Saves what is still typed before publishing. */
  beforePublish?: () => Promise<void>;
  onChanged: (closed: boolean) => void;
  extra?: ReactNode;
}

export function ReportFooter({ report, project, meId, canWrite, action, beforePublish, onChanged, extra }: ReportFooterProps) {
  const l = useDictionary().report;
  const confirm = useConfirm();
  const toast = useToast();
  const { busy, run } = action;
  const open = report.status !== "published" && canWrite;
  const gate = publishGate(report, l);
  const mayDelete = report.status === "draft" && (report.created_by === meId || project.myRole === "owner");

  const remove = async () => {
    if (!(await confirm({ title: l.deleteConfirmTitle, message: l.deleteConfirm, confirmLabel: l.deleteYes, danger: true }))) return;
    if (await run(() => deleteProjectReport(supabase, report.id))) {
      toast.success(l.deletedOk);
      onChanged(true);
    }
  };
  const publish = async () => {
    if (!(await confirm({ title: l.publishConfirmTitle, message: l.publishConfirm, confirmLabel: l.publishYes }))) return;
    const done = await run(async () => {
      await beforePublish?.();
      await publishProjectReport(supabase, report.id);
    });
    if (done) {
      toast.success(l.publishedOk);
      onChanged(true);
    }
  };
  const downloadPdf = async () => {
    const leftOut = await downloadReportPdf(supabase, report, project.name, l);
    if (leftOut) toast.info(l.tplPdfPhotosLeftOut(leftOut));
  };
  const move = (status: "draft" | "in_review") => run(() => setProjectReportStatus(supabase, report.id, status)).then((ok) => ok && onChanged(false));

  return (
    <div className="nv-form__foot nv-report-foot">
      {mayDelete && <ShellButton variant="danger" disabled={busy} onClick={() => void remove()}>{l.delete}</ShellButton>}
      {extra}
      <ShellButton disabled={busy} onClick={() => void run(() => downloadPdf())}>{l.pdf}</ShellButton>
      {open && report.status === "draft" && <ShellButton disabled={busy} onClick={() => void move("in_review")}>{l.reqReview}</ShellButton>}
      {open && report.status === "in_review" && <ShellButton disabled={busy} onClick={() => void move("draft")}>{l.backDraft}</ShellButton>}
      {open && (
        <span title={gate ?? undefined}>
          <ShellButton variant="primary" disabled={busy || gate !== null} onClick={() => void publish()}>{l.publish}</ShellButton>
        </span>
      )}
    </div>
  );
}
