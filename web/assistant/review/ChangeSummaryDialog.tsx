// The change summary of the visible findings, to read, copy as Markdown or download.
import { useEffect, useMemo, useRef, useState } from "react";
import { downloadBlob } from "../../core/download";
import { formatLocalDate } from "../../core/local-date";
import { Button } from "../../core/ui/scoped/Button";
import { Modal } from "../../core/ui/scoped/Modal";
import { useDictionary } from "../../text/lang";
import type { Finding } from "../types";
import { buildChangeSummary, renderChangeSummaryMarkdown, SUMMARY_FILE_NAME, SUMMARY_FILE_TYPE, summaryLabels } from "./changeSummary";
import { FindingDetails } from "./FindingCard";
import styles from "./review.module.css";

export const COPIED_MS = 1600;

export interface ChangeSummaryDialogProps {
  open: boolean;
  findings: readonly Finding[];
  onClose(): void;
}

export function ChangeSummaryDialog({ open, findings, onClose }: ChangeSummaryDialogProps) {
  const text = useDictionary().axReview;
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);
  const today = formatLocalDate();
  const summary = useMemo(() => buildChangeSummary(open ? findings : []), [open, findings]);
  const labels = summaryLabels(text, today);
  const markdown = () => renderChangeSummaryMarkdown(summary, labels);
  const empty = summary.total === 0;

  const copy = () => {
    navigator.clipboard?.writeText(markdown()).then(
      () => {
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined,
    );
  };
  const download = () => downloadBlob(new Blob([markdown()], { type: SUMMARY_FILE_TYPE }), SUMMARY_FILE_NAME);

  const { error, warning, info } = summary.countsBySeverity;
  return (
    <Modal
      open={open}
      onClose={onClose}
      title={text.summary.reportTitle}
      size="lg"
      showCloseButton={false}
      footer={
        <>
          <Button variant="secondary" disabled={empty} onClick={copy}>
            {copied ? text.summary.copied : text.summary.copy}
          </Button>
          <Button variant="primary" disabled={empty} onClick={download}>
            {text.summary.download}
          </Button>
          <Button variant="ghost" onClick={onClose}>
            {text.summary.close}
          </Button>
        </>
      }
    >
      {open && (
        <div className={styles.dialogBody}>
          {empty ? (
            <p>{text.summary.empty}</p>
          ) : (
            <>
              <p className={styles.note}>{labels.generated}</p>
              <p>{`${text.summary.total(summary.total)} (${text.severity.error} ${error} · ${text.severity.warning} ${warning} · ${text.severity.info} ${info})`}</p>
              {summary.engineerReviewCount > 0 && <p className={styles.banner}>{`⚠ ${text.engineerNeeded}: ${summary.engineerReviewCount}`}</p>}
              {summary.engineerReviewUnknownCount > 0 && <p className={styles.banner}>{`? ${text.engineerUnknown}: ${summary.engineerReviewUnknownCount}`}</p>}
              {summary.sections.map((section) => (
                <section key={section.outputType}>
                  <h3>{`${section.outputType} (${section.count})`}</h3>
                  <ol className={styles.cards}>
                    {section.lines.map((line, index) => (
                      <li key={index} className={styles.summaryLine}>
                        <span className={`${styles.dot} ${styles[line.severity]}`} aria-label={text.severity[line.severity]} role="img" />
                        <div>
                          <span>{line.description}</span>
                          <FindingDetails summary={line.evidenceSummary} sources={line.sources} comparison={line.comparison} ruleId={line.ruleId} code={line.kds} />
                        </div>
                      </li>
                    ))}
                  </ol>
                </section>
              ))}
            </>
          )}
          <p className={styles.footer}>{text.disclaimer}</p>
        </div>
      )}
    </Modal>
  );
}
