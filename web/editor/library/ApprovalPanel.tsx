// The approval line's stamps, its result banner, approve and reject (with the reason) for the
// current step, reset, and applying a finished result to the selected markups.
import { useState } from "react";
import { Button } from "../../core/ui/scoped/Button";
import type { ReviewStatus } from "../../markups/reviewStatus";
import { useDictionary } from "../../text/lang";
import { ApprovalLine, ApprovalRefused, type ApprovalLineState, type ApprovalStep } from "./approvalLine";
import styles from "./library.module.css";

export interface ApprovalPanelProps {
  line: ApprovalLineState;
  onChange(line: ApprovalLineState): void;
  selectionCount: number;
  onApplyToSelection?: (status: Extract<ReviewStatus, "approved" | "rejected">) => void;
}

export function ApprovalPanel({ line, onChange, selectionCount, onApplyToSelection }: ApprovalPanelProps) {
  const t = useDictionary().approval;
  const [rejecting, setRejecting] = useState(false);
  const [reason, setReason] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const current = ApprovalLine.getCurrentApprover(line);
  const rejectedStep = line.steps.find((s) => s.status === "rejected");

  // A refused operation leaves the line as it was and says why.
  const run = (operation: () => ApprovalLineState) => {
    try {
      onChange(operation());
      setRefusal(null);
      return true;
    } catch (error) {
      if (!(error instanceof ApprovalRefused)) throw error;
      setRefusal(error.message);
      return false;
    }
  };
  const closeReject = () => {
    setRejecting(false);
    setReason("");
  };

  const stamp = (step: ApprovalStep) => {
    if (step.status === "approved") return <span className={styles.stampMark}>{step.assignee}</span>;
    if (step.status === "rejected") return <span>{t.stampRejected}</span>;
    if (step.status === "skipped") return <span>—</span>;
    return null;
  };
  const finished = line.finalStatus !== "in-progress";
  const applied = line.finalStatus === "approved" ? "approved" : "rejected";

  return (
    <div className={styles.body}>
      <strong>{line.title}</strong>
      <div className={styles.steps}>
        {line.steps.map((step) => (
          <div key={step.order} className={styles.step} data-current={(current?.order === step.order) || undefined} aria-current={current?.order === step.order ? "step" : undefined}>
            <div className={styles.stepRole}>{step.role}</div>
            <div className={styles.stamp} data-status={step.status}>
              {stamp(step)}
            </div>
          </div>
        ))}
      </div>
      {line.finalStatus === "approved" && (
        <div className={styles.banner} role="status">
          {t.completed}
        </div>
      )}
      {line.finalStatus === "rejected" && rejectedStep && (
        <div className={styles.banner} data-kind="rejected" role="status">
          <div>{t.rejectedBy(rejectedStep.role, rejectedStep.assignee)}</div>
          <div>{`${t.reasonLabel}: ${rejectedStep.comment ?? ""}`}</div>
        </div>
      )}
      {current && (
        <>
          <div>{t.currentApprover(current.role, current.assignee)}</div>
          {!rejecting && (
            <div className={styles.row}>
              <Button size="sm" variant="primary" onClick={() => run(() => ApprovalLine.approve(line, current.order))}>
                {t.approve}
              </Button>
              <Button size="sm" variant="danger" onClick={() => setRejecting(true)}>
                {t.reject}
              </Button>
            </div>
          )}
          {rejecting && (
            <div className={styles.form}>
              <label className={styles.field}>
                {t.rejectReason}
                <textarea className={styles.reason} rows={2} placeholder={t.rejectPlaceholder} value={reason} onChange={(e) => setReason(e.target.value)} />
              </label>
              <div className={styles.row}>
                <Button
                  size="sm"
                  variant="danger"
                  disabled={!reason.trim()}
                  onClick={() => {
                    if (run(() => ApprovalLine.reject(line, current.order, reason))) closeReject();
                  }}
                >
                  {t.rejectSubmit}
                </Button>
                <Button size="sm" variant="secondary" onClick={closeReject}>
                  {t.rejectCancel}
                </Button>
              </div>
            </div>
          )}
        </>
      )}
      {refusal && (
        <p className={styles.errors} role="alert">
          {refusal}
        </p>
      )}
      {finished && onApplyToSelection && (
        <section className={styles.form}>
          <strong>{t.applyTitle}</strong>
          <span className={styles.muted}>{t.applyHint}</span>
          {selectionCount > 0 ? (
            <Button size="sm" variant={applied === "approved" ? "primary" : "danger"} onClick={() => onApplyToSelection(applied)}>
              {applied === "approved" ? t.applyApprove(selectionCount) : t.applyReject(selectionCount)}
            </Button>
          ) : (
            <span className={styles.muted}>{t.applyNone}</span>
          )}
        </section>
      )}
      <div className={styles.row}>
        <Button
          size="sm"
          variant="ghost"
          onClick={() => {
            closeReject();
            run(() => ApprovalLine.reset(line));
          }}
        >
          {t.reset}
        </Button>
      </div>
    </div>
  );
}
