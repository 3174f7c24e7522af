// One review finding: its badges, evidence, references, confidence and actions. Proxy texts
// are shown as text only.
import { Icon } from "../../core/ui/icon";
import { Badge } from "../../core/ui/scoped/Badge";
import { Button } from "../../core/ui/scoped/Button";
import { useDictionary } from "../../text/lang";
import { findingOutputType } from "../answers";
import type { Finding, FindingSeverity } from "../types";
import styles from "./review.module.css";

export type PromotionKind = "issue" | "rfi";

const TYPE_BADGE: Record<string, "danger" | "warning" | "info"> = { 모순: "danger", 누락: "warning", 이상치: "info" };
export const SEVERITY_BADGE = { error: "danger", warning: "warning", info: "info" } as const satisfies Record<FindingSeverity, string>;

export interface FindingCardProps {
  finding: Finding;
  onAccept(finding: Finding): void;
  onReject(id: string): void;
  onHover(id: string | null): void;
  /** Offered only to users who may comment. */
  promotion?: { running: PromotionKind | null; busy: boolean; onPromote(finding: Finding, kind: PromotionKind): void };
}

export function FindingCard({ finding, onAccept, onReject, onHover, promotion }: FindingCardProps) {
  const text = useDictionary().axReview;
  const outputType = findingOutputType(finding);
  const typeLabel = (text.outputType as Record<string, string>)[outputType] ?? outputType;
  const pct = Math.round(finding.confidence * 100);
  const accepted = finding.status === "accepted";
  return (
    <li
      className={styles.card}
      onMouseEnter={() => onHover(finding.id)}
      onMouseLeave={() => onHover(null)}
      onFocus={() => onHover(finding.id)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) onHover(null);
      }}
      tabIndex={0}
      aria-label={`${typeLabel} · ${text.severity[finding.severity]}`}
    >
      <div className={styles.cardHead}>
        <Icon name={finding.severity === "info" ? "info" : "warn"} size={16} className={styles[finding.severity]} />
        <Badge variant={TYPE_BADGE[outputType] ?? "default"}>{typeLabel}</Badge>
        <Badge variant={SEVERITY_BADGE[finding.severity]}>{text.severity[finding.severity]}</Badge>
        {accepted && <Icon name="check" size={16} className={styles.tick} />}
      </div>
      <p className={styles.description}>{finding.description}</p>
      <FindingDetails
        summary={finding.evidence?.summary}
        sources={finding.evidence?.sources ?? []}
        comparison={finding.evidence?.comparison}
        ruleId={finding.ruleId}
        code={finding.kdsRef && `${finding.kdsRef.clause} · ${finding.kdsRef.version}`}
      />
      <div className={styles.confidence}>
        <span>
          {text.confidence} {pct}%
        </span>
        <span className={styles.bar} aria-hidden="true">
          <span className={styles.fill} style={{ width: `${pct}%` }} />
        </span>
      </div>
      {finding.requiresEngineerReview === true && <p className={styles.banner}>{text.engineerNeeded}</p>}
      {finding.requiresEngineerReview === "unknown" && <p className={styles.banner}>{text.engineerUnknown}</p>}
      <div className={styles.row}>
        {accepted ? (
          <span>{text.accepted}</span>
        ) : (
          <>
            <Button size="sm" variant="primary" onClick={() => onAccept(finding)}>
              {text.accept}
            </Button>
            <Button size="sm" variant="secondary" onClick={() => onReject(finding.id)}>
              {text.reject}
            </Button>
          </>
        )}
        {promotion &&
          (["issue", "rfi"] as const).map((kind) => (
            <Button key={kind} size="sm" variant="ghost" disabled={promotion.busy} onClick={() => promotion.onPromote(finding, kind)}>
              {promotion.running === kind ? text.promoting : kind === "issue" ? text.promoteToIssue : text.promoteToRfi}
            </Button>
          ))}
      </div>
    </li>
  );
}

export interface FindingDetailsProps {
  summary?: string | undefined;
  sources: readonly { label: string; value: string }[];
  comparison?: string | undefined;
  ruleId?: string | undefined;
  code?: string | undefined;
}

/** The evidence, its sources, the comparison and the rule and code chips, as present. */
export function FindingDetails({ summary, sources, comparison, ruleId, code }: FindingDetailsProps) {
  const text = useDictionary().axReview;
  return (
    <>
      {(summary || sources.length > 0 || comparison) && (
        <div className={styles.evidence}>
          {summary && (
            <p>
              {text.evidenceTitle}: {summary}
            </p>
          )}
          {sources.length > 0 && (
            <table className={styles.sources}>
              <tbody>
                {sources.map((source, index) => (
                  <tr key={index}>
                    <th scope="row">{source.label}</th>
                    <td>{source.value}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {comparison && (
            <p>
              {text.comparisonLabel}: {comparison}
            </p>
          )}
        </div>
      )}
      {(ruleId || code) && (
        <div className={styles.chips}>
          {ruleId && <Badge>{`${text.ruleLabel} ${ruleId}`}</Badge>}
          {code && <Badge>{`${text.kdsLabel} ${code}`}</Badge>}
        </div>
      )}
    </>
  );
}
