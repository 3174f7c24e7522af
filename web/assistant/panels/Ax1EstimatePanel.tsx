import { Icon } from "../../core/ui/icon";
import { Badge } from "../../core/ui/scoped/Badge";
import { Button } from "../../core/ui/scoped/Button";
import { formatTwoDecimals } from "../../markups/format";
import { useDictionary } from "../../text/lang";
import type { Ax1Estimate } from "../estimate/useAx1Estimate";
import type { Ax1Proposal } from "../estimate/estimateStore";
import styles from "./assistant.module.css";

type EstimateView = Pick<
  Ax1Estimate,
  | "analysisStatus"
  | "analysisError"
  | "scaleApplied"
  | "detectedScale"
  | "scaleConfidence"
  | "detectedCount"
  | "suggestion"
  | "lastAccepted"
  | "toggleDetection"
  | "propose"
  | "toggleEdit"
  | "reject"
>;

export interface Ax1EstimatePanelProps {
  estimate: EstimateView;
  /** Image sheets get no automatic scale. */
  imageSheet: boolean;
  /** Starts (or retries) the page analysis. */
  onAnalyze(): void;
  onApplyScale(): void;
  /** Accepts the open proposal; the editor stores it as a markup. */
  onAccept(): void;
}

export function Ax1EstimatePanel({ estimate, imageSheet, onAnalyze, onApplyScale, onAccept }: Ax1EstimatePanelProps) {
  const text = useDictionary().ax1;
  return (
    <section className={styles.panel} aria-label={text.panel}>
      <header className={styles.head}>
        <span className={styles.avatar} aria-hidden="true">
          <Icon name="sparkle" size={18} />
        </span>
        <div className={styles.headText}>
          <span className={styles.title}>{text.panel}</span>
          <span className={styles.sub}>{text.avatarSub}</span>
        </div>
        <span className={styles.badges}>
          <Badge variant="ai">{text.badge}</Badge>
          <Badge>{text.beta}</Badge>
        </span>
      </header>
      <div aria-live="polite" className={styles.state}>
        <EstimateState estimate={estimate} imageSheet={imageSheet} onAnalyze={onAnalyze} onApplyScale={onApplyScale} onAccept={onAccept} />
      </div>
    </section>
  );
}

function Busy({ label }: { label: string }) {
  return (
    <p className={styles.busy} role="status">
      <span className={styles.spinner} aria-hidden="true" />
      {label}
    </p>
  );
}

function EstimateState({ estimate, imageSheet, onAnalyze, onApplyScale, onAccept }: Ax1EstimatePanelProps) {
  const text = useDictionary().ax1;
  const retry = (
    <Button variant="secondary" leftIcon="reset" onClick={onAnalyze}>
      {text.retry}
    </Button>
  );
  switch (estimate.analysisStatus) {
    case "idle":
      return (
        <>
          <h3 className={styles.stateTitle}>{text.idleTitle}</h3>
          <p className={styles.body}>{text.idleBody}</p>
          <Button variant="ai" leftIcon="sparkle" onClick={onAnalyze}>
            {text.idleBtn}
          </Button>
        </>
      );
    case "analyzing":
      return <Busy label={text.analyzing} />;
    case "no-credential":
      return (
        <>
          <h3 className={styles.stateTitle}>{text.needTokenTitle}</h3>
          <p className={styles.body}>{text.needTokenBody}</p>
          <ol className={styles.steps}>
            <li>{text.needTokenStep1}</li>
            <li>{text.needTokenStep2}</li>
            <li>{text.needTokenStep3}</li>
          </ol>
          {retry}
        </>
      );
    case "error":
      return (
        <>
          <h3 className={styles.stateTitle}>{text.analyzeFailed}</h3>
          <p className={styles.error} role="alert">
            {estimate.analysisError || text.analyzeFailedBody}
          </p>
          {retry}
        </>
      );
    case "ready":
      break;
  }
  const proposal = estimate.suggestion;
  if (proposal?.status === "measuring") return <Busy label={text.measuring} />;
  if (proposal) return <ProposalCard proposal={proposal} estimate={estimate} onAccept={onAccept} />;
  if (!estimate.scaleApplied) {
    return (
      <>
        <h3 className={styles.stateTitle}>{text.ambientTitle}</h3>
        <p className={styles.body}>{text.ambientBody}</p>
        {imageSheet ? (
          <p className={styles.body}>{text.imageScaleManualOnly}</p>
        ) : estimate.detectedScale ? (
          <Button variant="ai" leftIcon="scale" onClick={onApplyScale}>
            {text.scaleSuggest(estimate.detectedScale, Math.round(estimate.scaleConfidence * 100))}
          </Button>
        ) : (
          <p className={styles.warn}>{text.scaleUnreadable}</p>
        )}
      </>
    );
  }
  return (
    <>
      {estimate.lastAccepted && (
        <>
          <p className={styles.stateTitle}>{text.accepted}</p>
          <p className={styles.body}>{text.human}</p>
        </>
      )}
      <h3 className={styles.stateTitle}>{text.detectRooms(estimate.detectedCount)}</h3>
      <p className={styles.body}>{text.onCanvas}</p>
      <div className={styles.actions}>
        <Button variant="secondary" leftIcon="eye" onClick={estimate.toggleDetection}>
          {text.showAll}
        </Button>
        <Button variant="ai" leftIcon="area" onClick={() => estimate.propose("deck")}>
          {text.propose}
        </Button>
      </div>
    </>
  );
}

function ProposalCard({ proposal, estimate, onAccept }: { proposal: Ax1Proposal; estimate: EstimateView; onAccept(): void }) {
  const text = useDictionary().ax1;
  const pct = Math.round(proposal.conf * 100);
  const editing = proposal.status === "editing";
  return (
    <>
      <div className={styles.head}>
        <span className={styles.stateTitle}>
          {text.volProposed} · {proposal.label}
        </span>
        <span className={styles.badges}>
          <Badge variant="ai" leftIcon="sparkle">
            {text.suggestBadge}
          </Badge>
        </span>
      </div>
      {proposal.conf < 0.5 && (
        <p className={styles.warn} role="note">
          {text.lowConfWarn}
        </p>
      )}
      <div className={styles.figure}>{formatTwoDecimals(proposal.vol)} ㎥</div>
      <p className={styles.body}>
        {text.evidence}: {proposal.edited ? text.evidenceDrawn : proposal.evidence}
      </p>
      <dl className={styles.rows}>
        <dt>{text.totalArea}</dt>
        <dd>{formatTwoDecimals(proposal.area)} ㎡</dd>
        <dt>{text.thickness}</dt>
        <dd>{proposal.thickness.toFixed(2)} m</dd>
        <dt>{text.confidence}</dt>
        <dd>{pct}%</dd>
      </dl>
      <div className={styles.bar} role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={pct} aria-label={text.confidence}>
        <div className={styles.fill} style={{ width: `${pct}%` }} />
      </div>
      {proposal.edited && <p className={styles.body}>{text.recalc}</p>}
      <div className={styles.actions}>
        <Button variant="ghost" leftIcon="close" onClick={estimate.reject}>
          {text.reject}
        </Button>
        {editing ? (
          <Button variant="primary" leftIcon="check" onClick={estimate.toggleEdit}>
            {text.doneEdit}
          </Button>
        ) : (
          <>
            <Button variant="secondary" leftIcon="edit" onClick={estimate.toggleEdit}>
              {text.edit}
            </Button>
            <Button variant="ai" leftIcon="check" onClick={onAccept}>
              {text.accept}
            </Button>
          </>
        )}
      </div>
    </>
  );
}
