// The public guest page at "/external/<token>": the record a guest link names, and the one
// response it accepts. Nothing of the record shows until the backend accepted the token.
import { useEffect, useState, type CSSProperties } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import type { TokenPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { dictionaryFor, type Dictionary } from "../../text/dictionary";
import {
  DISPOSITIONS,
  errorText,
  issueStatusColor,
  normalizeIssueStatus,
  normalizePriority,
  normalizeRfiStatus,
  normalizeSubmittalStatus,
  rfiStatusColor,
  submittalStatusColor,
} from "../status";
import {
  externalRespondIssue,
  externalRespondRfi,
  externalRespondSubmittal,
  guestViewKind,
  redeemExternalToken,
  type GuestView,
  type GuestViewKind,
} from "./guest-service";
import { GuestAttachments, guestFailureText } from "./GuestAttachments";
import { GuestFrame } from "./GuestFrame";
import "./guest.css";

type PageState = { kind: "loading" } | { kind: "error" } | { kind: "ready"; view: GuestView; submitted: boolean };

/** What the response area shows, first match wins. */
export function guestResponseMode(view: GuestView, submitted: boolean): "thanks" | "viewOnly" | "closed" | "form" {
  if (submitted || view.responded) return "thanks";
  if (view.token_scope !== "respond") return "viewOnly";
  if (view.rfi && !view.submittal && !view.issue) {
    const status = normalizeRfiStatus(view.rfi.status);
    if (view.rfi.answer || (status !== "open" && status !== "inReview")) return "closed";
  }
  return "form";
}

const dateOf = (value: string | null | undefined) => (value ? value.slice(0, 10) : "—");
const badge = (color: string) => ({ "--badge-color": color }) as CSSProperties;

export function ExternalGuestPage({ token, lang, setLang, theme, setTheme }: TokenPageProps) {
  const text = dictionaryFor(lang).external;
  const [state, setState] = useState<PageState>({ kind: "loading" });
  const [body, setBody] = useState("");
  const [disposition, setDisposition] = useState("");
  const [sending, setSending] = useState(false);
  const [attaching, setAttaching] = useState(false);
  const [failure, setFailure] = useState("");

  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    redeemExternalToken(supabase, token).then(
      (view) => live && setState({ kind: "ready", view, submitted: view.responded }),
      () => live && setState({ kind: "error" }),
    );
    return () => {
      live = false;
    };
  }, [token]);

  const send = async (kind: GuestViewKind) => {
    const answer = body.trim();
    if (!answer || sending || attaching) return;
    setSending(true);
    setFailure("");
    try {
      const view =
        kind === "submittal"
          ? await externalRespondSubmittal(supabase, token, answer, (DISPOSITIONS as readonly string[]).includes(disposition) ? disposition : undefined)
          : kind === "issue"
            ? await externalRespondIssue(supabase, token, answer)
            : await externalRespondRfi(supabase, token, answer);
      setState({ kind: "ready", view, submitted: true });
      setBody("");
    } catch (error) {
      diagLog("error", "external", "의견 제출 실패", errorText(error));
      setFailure(guestFailureText(error, text, text.sendFailed));
    } finally {
      setSending(false);
    }
  };

  return (
    <GuestFrame lang={lang} setLang={setLang} theme={theme} setTheme={setTheme}>
        {state.kind === "loading" && <p className="gst-card gst-muted" role="status">{text.loading}</p>}
        {state.kind === "error" && (
          <section className="gst-card gst-invalid" role="alert">
            <h1>{text.invalid}</h1>
            <p>{text.invalidHint}</p>
          </section>
        )}
        {state.kind === "ready" && (
          <GuestRecord view={state.view} lang={lang}>
            {(kind) => {
              const mode = guestResponseMode(state.view, state.submitted);
              if (mode === "thanks") return <p className="gst-thanks" role="status">{responseTexts(text, kind).thanks}</p>;
              if (mode === "viewOnly") return <p className="gst-muted">{text.viewOnly}</p>;
              if (mode === "closed") return <p className="gst-muted">{text.notOpen}</p>;
              return (
                <form
                  className="gst-form"
                  onSubmit={(event) => {
                    event.preventDefault();
                    void send(kind);
                  }}
                >
                  <h2>{responseTexts(text, kind).title}</h2>
                  <p className="gst-muted">{responseTexts(text, kind).hint}</p>
                  {kind === "submittal" && (
                    <label className="gst-field">
                      {text.dispositionTitle}
                      <select value={disposition} onChange={(event) => setDisposition(event.target.value)} disabled={sending}>
                        <option value="">{text.dispositionNone}</option>
                        {DISPOSITIONS.map((d) => (
                          <option key={d} value={d}>{text.dispositionLabel[d]}</option>
                        ))}
                      </select>
                    </label>
                  )}
                  <textarea rows={5} value={body} onChange={(event) => setBody(event.target.value)} disabled={sending} aria-label={responseTexts(text, kind).title} placeholder={responseTexts(text, kind).placeholder} />
                  {failure && <p className="gst-error" role="alert">{failure}</p>}
                  {kind !== "rfi" && <GuestAttachments kind={kind} token={token} text={text} sending={sending} onBusyChange={setAttaching} />}
                  <ShellButton variant="primary" type="submit" disabled={sending || attaching || body.trim() === ""}>
                    {sending ? text.submitting : text.submit}
                  </ShellButton>
                </form>
              );
            }}
          </GuestRecord>
        )}
    </GuestFrame>
  );
}

type ExternalText = Dictionary["external"];

/** The response form's texts for the kind of record the link opens. */
function responseTexts(text: ExternalText, kind: GuestViewKind) {
  if (kind === "submittal") return { title: text.commentTitle, hint: text.commentHint, placeholder: text.commentPh, thanks: text.commentSubmitted };
  if (kind === "issue") return { title: text.issueRespondTitle, hint: text.issueRespondHint, placeholder: text.issuePh, thanks: text.issueSubmitted };
  return { title: text.respondTitle, hint: text.respondHint, placeholder: text.answerPh, thanks: text.submitted };
}

function GuestRecord({ view, lang, children }: { view: GuestView; lang: TokenPageProps["lang"]; children: (kind: GuestViewKind) => React.ReactNode }) {
  const dictionary = dictionaryFor(lang);
  const text = dictionary.external;
  const kind = guestViewKind(view);
  if (kind === "submittal" && view.submittal) {
    const item = view.submittal;
    const status = normalizeSubmittalStatus(item.status);
    const type = Object.hasOwn(dictionary.submittal.type, item.submittal_type)
      ? dictionary.submittal.type[item.submittal_type as keyof typeof dictionary.submittal.type]
      : dictionary.submittal.type.other;
    const line = [
      `${text.submittalType}: ${type}`,
      item.spec_section ? `${text.specSection}: ${item.spec_section}` : null,
      item.revision > 0 ? `${text.revision} ${item.revision}` : null,
    ].filter(Boolean).join(" · ");
    return (
      <section className="gst-card">
        <RecordHead project={view.project_name} label={text.submittalStatusLabel[status]} color={submittalStatusColor(status)} />
        <h1>{text.submittalNumber(item.number)} {item.title}</h1>
        <p className="gst-muted">{line}</p>
        {children(kind)}
      </section>
    );
  }
  if (kind === "issue" && view.issue) {
    const issue = view.issue;
    const status = normalizeIssueStatus(issue.status);
    return (
      <section className="gst-card">
        <RecordHead project={view.project_name} label={text.issueStatusLabel[status]} color={issueStatusColor(status)} />
        <h1>{text.issueNumber(issue.number)} {issue.title}</h1>
        <dl className="gst-facts">
          <dt>{text.issueDue}</dt><dd>{dateOf(issue.due_date)}</dd>
          <dt>{text.priorityLabel}</dt><dd>{text.issuePriorityLabel[normalizePriority(issue.priority)]}</dd>
        </dl>
        <h2>{text.issueDescLabel}</h2>
        <p className="gst-text">{issue.description || "—"}</p>
        {children(kind)}
      </section>
    );
  }
  const rfi = view.rfi!;
  const status = normalizeRfiStatus(rfi.status);
  return (
    <section className="gst-card">
      <RecordHead project={view.project_name} label={text.statusLabel[status]} color={rfiStatusColor(status)} />
      <h1>{text.rfiNumber(rfi.number)} {rfi.subject}</h1>
      <dl className="gst-facts">
        <dt>{text.due}</dt><dd>{dateOf(rfi.due_date)}</dd>
      </dl>
      <h2>{text.question}</h2>
      <p className="gst-text">{rfi.body || "—"}</p>
      <h2>{text.answer}</h2>
      {rfi.answer ? (
        <>
          <p className="gst-text">{rfi.answer}</p>
          <p className="gst-muted">{text.answeredAt(dateOf(rfi.answered_at))}</p>
        </>
      ) : (
        <p className="gst-muted">{text.noAnswer}</p>
      )}
      {children(kind)}
    </section>
  );
}

function RecordHead({ project, label, color }: { project: string; label: string; color: string }) {
  return (
    <p className="gst-head">
      <span>{project}</span>
      <span className="gst-badge" style={badge(color)}>{label}</span>
    </p>
  );
}
