// The review tab: runs the consistency review, filters the findings by output type and
// opens the change summary of the ones not rejected.
import { useState } from "react";
import { Badge } from "../../core/ui/scoped/Badge";
import { Button } from "../../core/ui/scoped/Button";
import { useDictionary } from "../../text/lang";
import { findingOutputType } from "../answers";
import type { Finding } from "../types";
import { ChangeSummaryDialog } from "./ChangeSummaryDialog";
import { OUTPUT_TYPES } from "./changeSummary";
import { FindingCard, type PromotionKind } from "./FindingCard";
import busy from "../panels/assistant.module.css";
import styles from "./review.module.css";
import { countFindings } from "./visibleFindings";

export interface ReviewFindingsPanelProps {
  findings: readonly Finding[];
  processing: boolean;
  /** A document is open and can be reviewed. */
  ready: boolean;
  onRunConsistency(): void;
  onAccept(finding: Finding): void;
  onReject(id: string): void;
  onClear(): void;
  onHover(id: string | null): void;
  onPromote(finding: Finding, kind: PromotionKind): Promise<void>;
  canPromote: boolean;
}

type Filter = "all" | (typeof OUTPUT_TYPES)[number];

export function ReviewFindingsPanel(props: ReviewFindingsPanelProps) {
  const { findings, processing, ready, onRunConsistency, onClear, onPromote, canPromote } = props;
  const text = useDictionary().axReview;
  const [filter, setFilter] = useState<Filter>("all");
  const [summaryOpen, setSummaryOpen] = useState(false);
  const [running, setRunning] = useState<{ id: string; kind: PromotionKind } | null>(null);
  const { visible, pending, byType } = countFindings(findings);
  const shown = filter === "all" ? visible : visible.filter((finding) => findingOutputType(finding) === filter);

  const promote = (finding: Finding, kind: PromotionKind) => {
    setRunning({ id: finding.id, kind });
    void onPromote(finding, kind).finally(() => setRunning(null));
  };

  return (
    <section className={styles.panel} aria-label={text.title}>
      <div className={styles.row}>
        <Button variant="primary" size="sm" loading={processing} disabled={!ready} onClick={onRunConsistency}>
          {text.runConsistency}
        </Button>
        <span title={text.diffTooltip}>
          <Button variant="secondary" size="sm" disabled>
            {text.runDiff}
          </Button>
        </span>
      </div>
      <p className={styles.note}>{text.flagNote}</p>
      {processing && (
        <p className={busy.busy} role="status">
          <span className={busy.spinner} aria-hidden="true" />
          {text.reviewing}
        </p>
      )}
      {visible.length === 0 && !processing && <p className={styles.note}>{text.empty}</p>}
      {visible.length > 0 && (
        <>
          <div className={styles.row}>
            <span className={styles.count}>{text.findingsCount(visible.length)}</span>
            {pending > 0 && <Badge variant="warning">{`${text.pending} ${pending}`}</Badge>}
            <span className={styles.push} />
            <Button size="sm" variant="secondary" onClick={() => setSummaryOpen(true)}>
              {text.summary.generate}
            </Button>
            <Button size="sm" variant="ghost" onClick={onClear}>
              {text.clear}
            </Button>
          </div>
          <div className={styles.filters} role="group">
            <FilterButton label={text.allTab} count={visible.length} pressed={filter === "all"} onPress={() => setFilter("all")} />
            {OUTPUT_TYPES.map((type) => (
              <FilterButton
                key={type}
                label={text.outputType[type]}
                tooltip={text.outputTypeDesc[type]}
                count={byType[type] ?? 0}
                pressed={filter === type}
                onPress={() => setFilter(type)}
              />
            ))}
          </div>
          {shown.length === 0 ? (
            <p className={styles.note}>{text.tabEmpty}</p>
          ) : (
            <ul className={styles.cards}>
              {shown.map((finding) => (
                <FindingCard
                  key={finding.id}
                  finding={finding}
                  onAccept={props.onAccept}
                  onReject={props.onReject}
                  onHover={props.onHover}
                  promotion={canPromote ? { running: running?.id === finding.id ? running.kind : null, busy: running !== null, onPromote: promote } : undefined}
                />
              ))}
            </ul>
          )}
        </>
      )}
      <p className={styles.footer}>{text.disclaimer}</p>
      <ChangeSummaryDialog open={summaryOpen} findings={visible} onClose={() => setSummaryOpen(false)} />
    </section>
  );
}

function FilterButton({ label, tooltip, count, pressed, onPress }: { label: string; tooltip?: string; count: number; pressed: boolean; onPress(): void }) {
  return (
    <button type="button" className={styles.filter} aria-pressed={pressed} title={tooltip} onClick={onPress}>
      {`${label} ${count}`}
    </button>
  );
}
