// A Change's notification plan: content, recipients, the one transition its status allows,
// and who received and acknowledged it.
import { projectRoleLabel } from "../../core/identity/project-roles";
import { useCallback, useEffect, useMemo, useState } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary, useLang } from "../../text/lang";
import { mayReviewChanges, shortId, withPlanOps, type PlanOps } from "./panel-ops";
import type { TimelineEntry } from "./service";
import { OBLIGATIONS, type Row } from "./shapes";

export interface NotificationPlanPanelProps {
  changeId: string;
  role: string | null | undefined;
  ops?: Partial<PlanOps>;
}

const EDITABLE = new Set(["draft", "in_review", "approved"]);

/** Month (short), day, hour and minute; "—" for none, an unreadable time as it stands. */
export function planTime(value: string | null | undefined, lang: "ko" | "en"): string {
  if (!value) return "—";
  const at = new Date(value);
  if (Number.isNaN(at.getTime())) return value;
  return at.toLocaleString(lang === "en" ? "en-US" : "ko-KR", { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
}

const reasonOf = (recipient: Row) => (typeof recipient.reason_text === "string" && recipient.reason_text !== "" ? recipient.reason_text : (recipient.reason_codes as string[]).join(", "));

export function NotificationPlanPanel({ changeId, role, ops: replaced }: NotificationPlanPanelProps) {
  const text = useDictionary().notificationReview;
  const { lang } = useLang();
  const ops = useMemo(() => withPlanOps(replaced), [replaced]);
  const [loaded, setLoaded] = useState<{ plan: Row; recipients: Row[] } | null | undefined>(undefined);
  const [timeline, setTimeline] = useState<TimelineEntry[]>([]);
  const [subject, setSubject] = useState<string>(text.defaultSubject);
  const [body, setBody] = useState<string>(text.defaultBody);
  const [reasons, setReasons] = useState<Record<string, string>>({});
  const [adding, setAdding] = useState({ userId: "", reason: "", obligation: "required_ack" });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const manager = mayReviewChanges(role);

  const reload = useCallback(async () => {
    const next = await ops.loadNotificationPlan(changeId);
    setLoaded(next);
    setTimeline(next ? await ops.loadDeliveryTimeline(next.plan.plan_id as string) : []);
    if (next) {
      setSubject(String(next.plan.subject));
      setBody(String(next.plan.body));
      setReasons(Object.fromEntries(next.recipients.map((r) => [r.plan_recipient_id as string, reasonOf(r)])));
    }
  }, [changeId, ops]);

  useEffect(() => {
    setLoaded(undefined);
    reload().catch((failure: unknown) => setError(failure instanceof Error ? failure.message : text.error));
  }, [reload, text.error]);

  const act = async (action: () => Promise<unknown>) => {
    if (busy) return;
    setBusy(true);
    setError("");
    try {
      await action();
      await reload();
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || text.error);
    } finally {
      setBusy(false);
    }
  };

  if (loaded === undefined) return error ? <p role="alert" className="pj-form__error">{error}</p> : <p role="status">{text.loading}</p>;

  const plan = loaded?.plan ?? null;
  const recipients = loaded?.recipients ?? [];
  const status = plan ? String(plan.status) : "";
  const editable = manager && plan !== null && EDITABLE.has(status);
  const expected = plan ? String(plan.updated_at) : "";
  const planId = plan ? String(plan.plan_id) : "";
  const transition: Record<string, { label: string; run: () => Promise<unknown> }> = {
    draft: { label: text.submitReview, run: () => ops.submitNotificationPlan(planId, expected) },
    in_review: { label: text.approve, run: () => ops.approveNotificationPlan(planId, expected) },
    approved: { label: text.deliverInApp, run: () => ops.executeNotificationPlan(planId, expected) },
  };
  const next = manager ? transition[status] : undefined;
  const fields = (
    <>
      <label className="pj-form">
        {text.subject}
        <input value={subject} disabled={busy} onChange={(e) => setSubject(e.target.value)} />
      </label>
      <label className="pj-form">
        {text.body}
        <textarea value={body} rows={3} disabled={busy} onChange={(e) => setBody(e.target.value)} />
      </label>
    </>
  );

  return (
    <section className="pj-form np-panel" data-plan-status={status || "none"}>
      <strong>{text.title}</strong>
      {!plan ? (
        <>
          <p className="pj-aside">{text.noPlan}</p>
          {manager && (
            <>
              {fields}
              <ShellButton variant="primary" disabled={busy || subject.trim() === "" || body.trim() === ""} onClick={() => void act(() => ops.createNotificationPlan(changeId, subject, body))}>
                {text.create}
              </ShellButton>
            </>
          )}
        </>
      ) : (
        <>
          <div className="pj-toolbar">
            <span className="pj-tag np-status" data-status={status}>
              {(text.statuses as Record<string, string>)[status] ?? status}
            </span>
            {next && (
              <ShellButton size="sm" variant="primary" disabled={busy} onClick={() => void act(next.run)}>
                {next.label}
              </ShellButton>
            )}
          </div>
          {plan.approval_invalidated_at != null && <p className="cr-notice cr-notice--warn">{text.approvalInvalidated}</p>}
          <p className="pj-row__title">{String(plan.subject)}</p>
          <p className="pj-row__sub">{String(plan.body)}</p>
          {editable && (
            <>
              {fields}
              <ShellButton size="sm" disabled={busy} onClick={() => void act(() => ops.updateNotificationPlanContent(planId, expected, subject, body))}>
                {text.saveContent}
              </ShellButton>
            </>
          )}

          <strong>{text.recipients}</strong>
          {recipients.length === 0 && <p className="pj-aside">{text.noRecipients}</p>}
          <ul className="pj-rows">
            {recipients.map((r) => {
              const id = r.plan_recipient_id as string;
              const included = r.recipient_status === "included";
              return (
                <li key={id} className="pj-row" data-recipient={String(r.recipient_user_id)}>
                  <div className="pj-row__main">
                    <span className="pj-row__title">
                      {shortId(r.recipient_user_id)} · {(text.recipientStatuses as Record<string, string>)[String(r.recipient_status)] ?? String(r.recipient_status)} · {projectRoleLabel(String(r.permission_ceiling), lang)}
                    </span>
                    <span className="pj-row__sub">
                      {(r.reason_codes as string[]).join(", ")} · {(text.obligations as Record<string, string>)[String(r.obligation)] ?? String(r.obligation)}
                      {typeof r.reason_text === "string" && r.reason_text !== "" && ` · ${r.reason_text}`}
                    </span>
                    <input aria-label={`${text.reason} ${shortId(r.recipient_user_id)}`} value={reasons[id] ?? ""} disabled={!editable || !included || busy} onChange={(e) => setReasons((all) => ({ ...all, [id]: e.target.value }))} />
                  </div>
                  {editable && included && (
                    <>
                      <ShellButton
                        size="sm"
                        disabled={busy}
                        onClick={() =>
                          void act(() =>
                            ops.upsertNotificationPlanRecipient(planId, expected, {
                              userId: String(r.recipient_user_id),
                              reasonCodes: r.reason_codes as string[],
                              reasonText: reasons[id] ?? "",
                              obligation: String(r.obligation),
                              ackDueAt: typeof r.ack_due_at === "string" ? r.ack_due_at : null,
                            }),
                          )
                        }
                      >
                        {text.saveReason}
                      </ShellButton>
                      <ShellButton size="sm" variant="ghost" disabled={busy} onClick={() => void act(() => ops.excludeNotificationPlanRecipient(id, expected, text.exclusionReason))}>
                        {text.exclude}
                      </ShellButton>
                    </>
                  )}
                </li>
              );
            })}
          </ul>
          {editable && (
            <div className="pj-toolbar">
              <input aria-label={text.recipientId} placeholder={text.recipientId} value={adding.userId} onChange={(e) => setAdding({ ...adding, userId: e.target.value })} />
              <input aria-label={text.reason} placeholder={text.reason} value={adding.reason} onChange={(e) => setAdding({ ...adding, reason: e.target.value })} />
              <select aria-label={text.obligation} value={adding.obligation} onChange={(e) => setAdding({ ...adding, obligation: e.target.value })}>
                {OBLIGATIONS.map((o) => (
                  <option key={o} value={o}>
                    {o}
                  </option>
                ))}
              </select>
              <ShellButton
                size="sm"
                disabled={busy || adding.userId.trim() === "" || adding.reason.trim() === ""}
                onClick={() =>
                  void act(async () => {
                    await ops.upsertNotificationPlanRecipient(planId, expected, {
                      userId: adding.userId.trim(),
                      reasonCodes: ["manual_addition"],
                      reasonText: adding.reason.trim(),
                      obligation: adding.obligation,
                      ackDueAt: null,
                    });
                    setAdding({ userId: "", reason: "", obligation: "required_ack" });
                  })
                }
              >
                {text.addRecipient}
              </ShellButton>
            </div>
          )}

          <strong>{text.timeline.title}</strong>
          {timeline.length === 0 ? (
            <p className="pj-aside">{text.timeline.empty}</p>
          ) : (
            <ul className="pj-rows">
              {timeline.map((entry) => (
                <li key={entry.planRecipientId} className="pj-row" data-timeline-recipient={entry.recipientUserId}>
                  <div className="pj-row__main">
                    <span className="pj-row__title">
                      {shortId(entry.recipientUserId)}
                      {entry.recipientStatus === "excluded" && ` · ${text.timeline.excluded}`} · {entry.reasonCodes.join(", ")} · {entry.obligation}
                    </span>
                    {entry.reasonText && <span className="pj-row__sub">{entry.reasonText}</span>}
                    <span className="pj-row__sub">
                      {[
                        entry.deliveryStatus === "queued" ? text.timeline.queued : null,
                        entry.sentAt ? `${text.timeline.sent} ${planTime(entry.sentAt, lang)}` : null,
                        entry.deliveredAt ? `${text.timeline.delivered} ${planTime(entry.deliveredAt, lang)}` : null,
                        ...entry.acknowledgements.map((ack) =>
                          [
                            `${(text.timeline as Record<string, string>)[ack.kind] ?? ack.kind} ${planTime(ack.createdAt, lang)}`,
                            ack.isDelegated ? `${text.timeline.delegated} · ${shortId(ack.actorUserId)}` : null,
                            ack.note,
                          ]
                            .filter(Boolean)
                            .join(" "),
                        ),
                      ]
                        .filter(Boolean)
                        .join(" · ")}
                    </span>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {error && (
        <p role="alert" className="pj-form__error">
          {error}
        </p>
      )}
    </section>
  );
}
