// A submittal's reviewers of the current round, the guests' opinions beside them, and the
// final disposition a manager compiles from them.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { Chip } from "../records/RecordTabParts";
import { DISPOSITIONS, dispositionColor, reviewProgress, submittalCanCompile, suggestedDisposition, type Disposition } from "../status";
import { addSubmittalReviewer, compileSubmittal, removeSubmittalReview, submitReview } from "./service";
import type { Submittal, SubmittalReview } from "./types";

export interface SubmittalReviewsProps {
  item: Submittal;
  reviews: readonly SubmittalReview[];
  members: readonly { id: string; name: string }[];
  nameOf: (id: string | null) => string;
  meId: string;
  canManage: boolean;
  busy: boolean;
  run: (action: () => Promise<unknown>, translate?: boolean) => Promise<boolean>;
  onChanged: () => Promise<void>;
}

const timeOf = (iso: string | null) => (iso ? iso.slice(0, 16).replace("T", " ") : "");

export function SubmittalReviews({ item, reviews, members, nameOf, meId, canManage, busy, run, onChanged }: SubmittalReviewsProps) {
  const text = useDictionary().submittal;
  const detail = text.detail;
  const [drafts, setDrafts] = useState<Record<string, { response: Disposition; comment: string }>>({});
  const [adding, setAdding] = useState("");
  const [final, setFinal] = useState<Disposition>("approved");
  const memberRows = reviews.filter((r) => r.reviewer);
  const guestRows = reviews.filter((r) => !r.reviewer);
  const progress = reviewProgress(memberRows);
  const suggestion = suggestedDisposition(memberRows);
  const assigned = new Set(memberRows.map((r) => r.reviewer));
  const candidates = members.filter((m) => !assigned.has(m.id));
  const label = (response: string) => text.disposition[response as keyof typeof text.disposition] ?? response;

  return (
    <>
      <section className="rec-section">
        <h3>{detail.reviewers}</h3>
        <div className="rec-row">
          <Chip>{detail.reviewProgress(progress.done, progress.total)}</Chip>
          {suggestion && <Chip color={dispositionColor(suggestion)}>{detail.suggested(label(suggestion))}</Chip>}
        </div>
        <ul className="rec-list">
          {memberRows.map((review) => {
            const draft = drafts[review.id] ?? { response: "approved" as Disposition, comment: "" };
            const canAnswer = review.response === "pending" && (canManage || review.reviewer === meId);
            return (
              <li key={review.id} className="rec-form">
                <div className="rec-row">
                  <strong>{nameOf(review.reviewer)}</strong>
                  {review.response === "pending" ? (
                    <span className="rec-muted">{detail.notResponded}</span>
                  ) : (
                    <>
                      <Chip color={dispositionColor(review.response)}>{label(review.response)}</Chip>
                      <span className="rec-muted">{detail.reviewedAt(timeOf(review.responded_at))}</span>
                    </>
                  )}
                  {canManage && (
                    <ShellButton size="sm" variant="ghost" disabled={busy} onClick={() => void run(async () => {
                      await removeSubmittalReview(supabase, review.id);
                      await onChanged();
                    })}>
                      {detail.removeReviewer}
                    </ShellButton>
                  )}
                </div>
                {review.comment && <p className="rec-text">{review.comment}</p>}
                {canAnswer && (
                  <div className="rec-row">
                    <select aria-label={detail.submitReview} value={draft.response}
                      onChange={(e) => setDrafts({ ...drafts, [review.id]: { ...draft, response: e.target.value as Disposition } })}>
                      {DISPOSITIONS.map((d) => <option key={d} value={d}>{label(d)}</option>)}
                    </select>
                    <textarea rows={2} placeholder={detail.reviewPlaceholder} value={draft.comment}
                      onChange={(e) => setDrafts({ ...drafts, [review.id]: { ...draft, comment: e.target.value } })} />
                    <ShellButton size="sm" variant="primary" disabled={busy} onClick={() => void run(async () => {
                      await submitReview(supabase, review.id, draft.response, draft.comment.trim() || null);
                      setDrafts(({ [review.id]: _done, ...rest }) => rest);
                      await onChanged();
                    })}>
                      {detail.submitReview}
                    </ShellButton>
                  </div>
                )}
              </li>
            );
          })}
        </ul>
        {canManage && candidates.length > 0 && (
          <div className="rec-row">
            <select aria-label={detail.addReviewer} value={adding} onChange={(e) => setAdding(e.target.value)}>
              <option value="">—</option>
              {candidates.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
            </select>
            <ShellButton size="sm" disabled={busy || !adding} onClick={() => void run(async () => {
              await addSubmittalReviewer(supabase, item.id, adding, 0);
              setAdding("");
              await onChanged();
            })}>
              {detail.addReviewer}
            </ShellButton>
          </div>
        )}
      </section>

      {guestRows.length > 0 && (
        <section className="rec-section">
          <h3>{detail.externalReviews}</h3>
          <ul className="rec-list">
            {guestRows.map((review) => (
              <li key={review.id} className="rec-form">
                <div className="rec-row">
                  <Chip>{detail.externalReview}</Chip>
                  <span>{review.ext_email || text.none}</span>
                  {review.response !== "pending" && <Chip color={dispositionColor(review.response)}>{label(review.response)}</Chip>}
                  <span className="rec-muted">{detail.reviewedAt(timeOf(review.responded_at))}</span>
                </div>
                {review.comment && <p className="rec-text">{review.comment}</p>}
              </li>
            ))}
          </ul>
        </section>
      )}

      {canManage && submittalCanCompile(item.status) && (
        <section className="rec-section">
          <h3>{detail.compile}</h3>
          <p className="rec-muted">{detail.compileHint}</p>
          <div className="rec-row">
            <select aria-label={detail.compile} value={final} onChange={(e) => setFinal(e.target.value as Disposition)}>
              {DISPOSITIONS.map((d) => <option key={d} value={d}>{label(d)}</option>)}
            </select>
            <ShellButton size="sm" variant="primary" disabled={busy} onClick={() => void run(async () => {
              await compileSubmittal(supabase, item.id, final);
              await onChanged();
            }, true)}>
              {detail.compile}
            </ShellButton>
          </div>
        </section>
      )}
    </>
  );
}
