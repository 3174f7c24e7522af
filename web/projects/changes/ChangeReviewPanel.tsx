// The server's evidence for one revision's Change, its review, its impact and recipient
// candidates, and the notification plan below them.
import { errorText } from "../../workflows/status/values";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AccessNotice } from "../../core/ui/shell/AccessNotice";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { projectRoleLabel } from "../../core/identity/project-roles";
import { useDictionary, useLang } from "../../text/lang";
import { NotificationPlanPanel } from "./NotificationPlanPanel";
import { mayReviewChanges, shortId, withChangeOps, withPlanOps, type ChangeReviewOps, type PlanOps } from "./panel-ops";
import { StaleChangeReviewError, StaleImpactReviewError, type ImpactReview } from "./service";
import { isRecord, type Row } from "./shapes";

export interface ChangeReviewPanelProps {
  toSheetId: string | null | undefined;
  role: string | null | undefined;
  ops?: Partial<ChangeReviewOps>;
  planOps?: Partial<PlanOps>;
}

type Notice = { tone: "ok" | "warn" | "error"; text: string } | null;
/** A code's label, or the fallback for a code the dictionary does not know. */
const labelOf = (labels: Readonly<Record<string, string>>, code: unknown, fallback = ""): string =>
  (typeof code === "string" && labels[code]) || fallback;
const NO_IMPACTS: ImpactReview = { impacts: [], recipients: [], droppedImpactCount: 0 };

/** Verify needs the exact-v1 evidence: the algorithm, a summary hash and at least one reference. */
export function canVerify(change: Row): boolean {
  return change.enrichment_algorithm === "exact-v1" && typeof change.summary_hash === "string" && change.summary_hash !== "" &&
    Array.isArray(change.evidence_refs) && change.evidence_refs.length > 0;
}

export function changedPages(change: Row): number[] {
  const pages = isRecord(change.spatial_scope) && Array.isArray(change.spatial_scope.pages) ? change.spatial_scope.pages : [];
  return pages.flatMap((p) => (isRecord(p) && Number.isInteger(p.page_index) ? [(p.page_index as number) + 1] : []));
}

export function ChangeReviewPanel({ toSheetId, role, ops: replaced, planOps }: ChangeReviewPanelProps) {
  const { lang } = useLang();
  const text = useDictionary().changeReview;
  const access = useDictionary().access;
  const ops = useMemo(() => withChangeOps(replaced), [replaced]);
  const plan = useMemo(() => withPlanOps(planOps), [planOps]);
  const [change, setChange] = useState<Row | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState("");
  const [impacts, setImpacts] = useState<ImpactReview>(NO_IMPACTS);
  const [impactsLoading, setImpactsLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [impactBusy, setImpactBusy] = useState(false);
  const [analysing, setAnalysing] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);
  const loads = useRef(0);
  const manager = mayReviewChanges(role);

  const reloadChange = useCallback(async () => {
    const mine = ++loads.current;
    setLoading(true);
    try {
      const row = toSheetId ? await ops.loadChange(toSheetId) : null;
      if (mine !== loads.current) return;
      setChange(row);
      setLoadError("");
    } catch (failure) {
      if (mine === loads.current) setLoadError(errorText(failure));
    } finally {
      if (mine === loads.current) setLoading(false);
    }
  }, [toSheetId, ops]);

  useEffect(() => {
    setChange(null);
    setNotice(null);
    void reloadChange();
  }, [reloadChange]);

  const changeId = typeof change?.change_id === "string" ? change.change_id : null;
  const reloadImpacts = useCallback(async () => {
    if (!changeId) return setImpacts(NO_IMPACTS);
    setImpactsLoading(true);
    try {
      setImpacts(await ops.loadImpactReview(changeId));
    } catch (failure) {
      setNotice({ tone: "error", text: errorText(failure) });
    } finally {
      setImpactsLoading(false);
    }
  }, [changeId, ops]);

  useEffect(() => {
    void reloadImpacts();
  }, [reloadImpacts]);

  const review = async (status: "verified" | "rejected" | "not_comparable") => {
    if (!change || !changeId || busy) return;
    setBusy(true);
    setNotice(null);
    try {
      const outcome = await ops.submitReview(changeId, change.updated_at as string, status, status === "not_comparable" ? "manual_not_comparable" : null);
      setChange({
        ...change,
        verification_status: outcome.verificationStatus,
        not_comparable_reason: outcome.notComparableReason,
        reviewed_by: outcome.reviewedBy,
        reviewed_at: outcome.reviewedAt,
        updated_at: outcome.updatedAt,
      });
      setNotice({ tone: "ok", text: text.readBack(labelOf(text.status, outcome.verificationStatus)) });
    } catch (failure) {
      if (failure instanceof StaleChangeReviewError) {
        setNotice({ tone: "warn", text: text.stale });
        await reloadChange();
      } else setNotice({ tone: "error", text: errorText(failure) });
    } finally {
      setBusy(false);
    }
  };

  const refreshImpacts = async () => {
    if (!changeId || impactBusy) return;
    setImpactBusy(true);
    try {
      await ops.runImpactAnalysis(changeId);
      await reloadImpacts();
    } catch (failure) {
      setNotice({ tone: "error", text: errorText(failure) });
    } finally {
      setImpactBusy(false);
    }
  };

  const decideImpact = async (impact: Row, status: "confirmed" | "dismissed") => {
    if (impactBusy) return;
    setImpactBusy(true);
    setNotice(null);
    try {
      const outcome = await ops.submitImpactReview(impact.impact_id as string, impact.updated_at as string, status);
      setImpacts((current) => ({
        ...current,
        impacts: current.impacts.map((row) => (row.impact_id === impact.impact_id ? { ...row, status: outcome.status, updated_at: outcome.updatedAt } : row)),
      }));
      setNotice({ tone: "ok", text: text.readBack(labelOf(text.impactStatus, outcome.status)) });
    } catch (failure) {
      setNotice({ tone: failure instanceof StaleImpactReviewError ? "warn" : "error", text: errorText(failure) });
      if (failure instanceof StaleImpactReviewError) await reloadImpacts();
    } finally {
      setImpactBusy(false);
    }
  };

  const analyseAgain = async () => {
    if (!toSheetId || analysing) return;
    setAnalysing(true);
    setNotice(null);
    try {
      await ops.runEnrichment(toSheetId);
    } catch (failure) {
      setNotice({ tone: "error", text: errorText(failure) });
    } finally {
      setAnalysing(false);
    }
    await reloadChange();
  };

  if (loading && !change) return <p role="status">{text.loading}</p>;
  if (loadError && !change) return <p role="alert" className="pj-form__error">{loadError}</p>;
  if (!change) return <p className="pj-aside">{text.none}</p>;

  const status = String(change.verification_status);
  const statusLabel = labelOf(text.status, status, status);
  const reviewable = status === "detected" || status === "needs_review";
  const ratio = typeof change.change_ratio === "number" ? `${(change.change_ratio * 100).toFixed(1)}%` : "—";
  const refs = Array.isArray(change.evidence_refs) ? change.evidence_refs.filter(isRecord) : [];
  const hash = typeof change.summary_hash === "string" ? change.summary_hash : "";
  const method = change.enrichment_algorithm ?? change.diff_method;
  const unanalysed = status === "detected" && !change.enrichment_algorithm;
  const refLabel = (ref: Row) =>
    labelOf(text.evidenceKinds, ref.kind, text.evidence) + (typeof ref.role === "string" ? ` · ${labelOf(text.evidenceRoles, ref.role, ref.role)}` : "");
  const hashes = [
    ...refs.flatMap((ref) => {
      const role = labelOf(text.evidenceRoles, ref.role);
      if (typeof ref.content_hash === "string") return [[text.contentHash(role), ref.content_hash] as const];
      if (typeof ref.raster_hash === "string") return [[text.rasterHash(role), ref.raster_hash] as const];
      return [];
    }),
    ...(hash ? [[text.summaryHash, hash] as const] : []),
  ];
  const ruleTitle = (impact: Row) => {
    const rule = isRecord(impact.evidence) ? impact.evidence.rule : undefined;
    return labelOf(text.impactRules, rule) || text.impactCandidate(labelOf(text.targetTypes, impact.target_type, text.evidence));
  };

  return (
    <div className="pj-form cr-panel" data-change-id={changeId ?? undefined}>
      <header className="pj-toolbar">
        <strong>{text.header}</strong>
        <span className="pj-tag cr-status" data-status={status}>
          {statusLabel}
        </span>
      </header>
      <dl className="cr-facts">
        <dt>{text.changed}</dt>
        <dd>{ratio}</dd>
        <dt>{text.method}</dt>
        <dd>{method ? labelOf(text.methods, method, text.methodOther) : "—"}</dd>
        {typeof change.not_comparable_reason === "string" && (
          <>
            <dt>{text.reason}</dt>
            <dd>{labelOf(text.notComparableReasons, change.not_comparable_reason, text.notComparable)}</dd>
          </>
        )}
        <dt>{text.pages}</dt>
        <dd className="pj-chips">
          {changedPages(change).map((n) => (
            <span key={n} className="pj-tag">
              {text.pageChip(n)}
            </span>
          ))}
        </dd>
        <dt>{text.evidence}</dt>
        <dd className="pj-chips">
          {refs.length === 0
            ? text.evidenceNone
            : refs.map((ref, i) => (
                <span key={i} className="pj-tag">
                  {refLabel(ref)}
                </span>
              ))}
        </dd>
      </dl>
      {hashes.length > 0 && (
        <div className="pj-form">
          <ShellButton size="sm" variant="ghost" aria-expanded={detailsOpen} onClick={() => setDetailsOpen((open) => !open)}>
            {detailsOpen ? text.hideDetails : text.showDetails}
          </ShellButton>
          {detailsOpen && (
            <dl className="cr-facts cr-hashes">
              {hashes.map(([label, value]) => (
                <div key={label} className="cr-hash">
                  <dt>{label}</dt>
                  <dd title={value}>{value}</dd>
                </div>
              ))}
            </dl>
          )}
        </div>
      )}
      {unanalysed && (
        <div className={`cr-notice cr-notice--${change.enrichment_failure_reason ? "error" : "warn"}`} role="status">
          {typeof change.enrichment_failure_reason === "string" ? (
            <>
              <strong>{text.failureTitle}</strong> {labelOf(text.failures, change.enrichment_failure_reason, text.failures.render_failed)}
            </>
          ) : (
            text.pendingAnalysis
          )}
          {manager && (
            <div className="pj-toolbar">
              <ShellButton size="sm" variant="primary" disabled={analysing || busy} onClick={() => void analyseAgain()}>
                {analysing ? text.runningAnalysis : text.runAnalysis}
              </ShellButton>
            </div>
          )}
        </div>
      )}
      {reviewable &&
        (manager ? (
          <div className="pj-toolbar">
            {status === "needs_review" && (
              <>
                <ShellButton size="sm" variant="primary" disabled={busy || !canVerify(change)} onClick={() => void review("verified")}>
                  {text.verify}
                </ShellButton>
                <ShellButton size="sm" variant="danger" disabled={busy} onClick={() => void review("rejected")}>
                  {text.reject}
                </ShellButton>
              </>
            )}
            <ShellButton size="sm" disabled={busy} onClick={() => void review("not_comparable")}>
              {text.notComparable}
            </ShellButton>
          </div>
        ) : (
          <AccessNotice variant="bar" reason={text.reviewOnlyEditors} remedy={access.askOwner} />
        ))}
      {notice && (
        <p role={notice.tone === "error" ? "alert" : "status"} className={`cr-notice cr-notice--${notice.tone}`}>
          {notice.text}
        </p>
      )}

      <section className="pj-form">
        <div className="pj-toolbar">
          <strong>{text.impacts}</strong>
          <span className="dv-grow" />
          {manager && (
            <ShellButton size="sm" disabled={impactBusy} onClick={() => void refreshImpacts()}>
              {text.refreshImpacts}
            </ShellButton>
          )}
        </div>
        {impactsLoading && <p role="status">{text.impactsLoading}</p>}
        {impacts.impacts.length === 0 && !impactsLoading && <p className="pj-aside">{text.noImpacts}</p>}
        <ul className="pj-rows">
          {impacts.impacts.map((impact) => (
            <li key={String(impact.impact_id)} className="pj-row" data-impact-id={String(impact.impact_id)}>
              <div className="pj-row__main">
                <span className="pj-row__title">{ruleTitle(impact)}</span>
                <span className="pj-row__sub">
                  {[
                    labelOf(text.impactStatus, impact.status, String(impact.status)),
                    labelOf(text.impactBasis, impact.basis, String(impact.basis)),
                    labelOf(text.targetTypes, impact.target_type, String(impact.target_type)),
                    shortId(impact.target_id),
                  ].join(" · ")}
                </span>
              </div>
              {manager && impact.status === "proposed" && (
                <>
                  <ShellButton size="sm" disabled={impactBusy} onClick={() => void decideImpact(impact, "confirmed")}>
                    {text.confirmImpact}
                  </ShellButton>
                  <ShellButton size="sm" variant="ghost" disabled={impactBusy} onClick={() => void decideImpact(impact, "dismissed")}>
                    {text.dismissImpact}
                  </ShellButton>
                </>
              )}
            </li>
          ))}
        </ul>
        {impacts.droppedImpactCount > 0 && <p className="pj-aside">{text.droppedImpacts(impacts.droppedImpactCount)}</p>}
      </section>

      <section className="pj-form">
        <strong>{text.recipients}</strong>
        {impacts.recipients.length === 0 ? (
          <p className="pj-aside">{text.noRecipients}</p>
        ) : (
          <ul className="pj-rows">
            {impacts.recipients.map((candidate) => (
              <li key={String(candidate.stakeholder_link_id)} className="pj-row">
                {projectRoleLabel(String(candidate.project_role), lang)} · {shortId(candidate.principal_id)} ·{" "}
                {(candidate.reason_codes as string[]).map((code) => labelOf(text.reasonCodes, code, code)).join(", ")} ·{" "}
                {labelOf(text.obligations, candidate.obligation, String(candidate.obligation))}
              </li>
            ))}
          </ul>
        )}
      </section>

      {changeId && <NotificationPlanPanel changeId={changeId} role={role} ops={plan} />}
    </div>
  );
}
