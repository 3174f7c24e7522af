// Guest links of one record: managers issue (shown once), list and revoke them; others see
// the list. Used in the RFI, submittal and issue details with their own texts and colours.
import { useCallback, useEffect, useRef, useState, type CSSProperties } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { errorText } from "../status";
import { externalLinkStatus, externalLinkUrl, LINK_DAYS, type ExternalLinkStatus, type ExternalScope, type ExternalToken } from "./links";
import "../records/records.css";
import "./guest.css";
import "./share-section.css";

export interface ExternalShareTexts {
  readonly label: string;
  readonly hint: string;
  readonly scope: string;
  readonly scopeRespond: string;
  readonly scopeView: string;
  readonly ttl: string;
  readonly days: (n: number) => string;
  readonly issue: string;
  readonly issuing: string;
  readonly copy: string;
  readonly copied: string;
  readonly newLinkNote: string;
  readonly none: string;
  readonly revoke: string;
  readonly revokeConfirm: string;
  readonly expiresOn: (date: string) => string;
  readonly state: Readonly<Record<ExternalLinkStatus, string>>;
}

/** Badge colours of the RFI detail; the submittal and issue details use the second set. */
export const RFI_LINK_COLORS: Readonly<Record<ExternalLinkStatus, string>> = {
  active: "#0e9f6e",
  viewed: "#2d6bff",
  responded: "#0a865d",
  expired: "#9aa3ab",
  revoked: "#e5484d",
};
export const RECORD_LINK_COLORS: Readonly<Record<ExternalLinkStatus, string>> = {
  active: "#0a865d",
  viewed: "#3b82f6",
  responded: "#14b8a6",
  expired: "#9ca3af",
  revoked: "#b42318",
};

export interface ExternalShareSectionProps {
  canManage: boolean;
  texts: ExternalShareTexts;
  colors: Readonly<Record<ExternalLinkStatus, string>>;
  list: () => Promise<ExternalToken[]>;
  create: (scope: ExternalScope, ttlHours: number) => Promise<{ token: string }>;
  revoke: (id: string) => Promise<void>;
  /** The section class of the screen it sits in. */
  className?: string;
}

const COPIED_MS = 1800;

export function ExternalShareSection({ canManage, texts, colors, list, create, revoke, className = "rec-section" }: ExternalShareSectionProps) {
  const confirm = useConfirm();
  const [links, setLinks] = useState<ExternalToken[]>([]);
  const [scope, setScope] = useState<ExternalScope>("respond");
  const [days, setDays] = useState<number>(LINK_DAYS[0]);
  const [busy, setBusy] = useState(false);
  const [revoking, setRevoking] = useState<string | null>(null);
  const [fresh, setFresh] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [error, setError] = useState("");
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const reload = useCallback(async () => {
    try {
      setLinks(await list());
    } catch (failure) {
      setError(errorText(failure));
    }
  }, [list]);
  useEffect(() => {
    void reload();
    return () => clearTimeout(copiedTimer.current);
  }, [reload]);

  if (!canManage && links.length === 0) return null;

  const issue = async () => {
    setBusy(true);
    setError("");
    try {
      const { token } = await create(scope, days * 24);
      // The new link and its row appear together, so the row beside it is always its own.
      await reload();
      setFresh(externalLinkUrl(token));
      setCopied(false);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  const copy = async () => {
    if (!fresh) return;
    try {
      await navigator.clipboard.writeText(fresh);
      setCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch {
      // Nothing changes; the field can still be selected and copied by hand.
    }
  };
  const revokeLink = async (id: string) => {
    if (!(await confirm({ title: texts.revoke, message: texts.revokeConfirm, danger: true, confirmLabel: texts.revoke }))) return;
    setRevoking(id);
    setError("");
    try {
      await revoke(id);
      await reload();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setRevoking(null);
    }
  };

  return (
    <section className={`${className} gst-share`}>
      <h3>{texts.label}</h3>
      {canManage && <p className="rec-muted">{texts.hint}</p>}
      {error && <p className="rec-error" role="alert">{error}</p>}
      {canManage && (
        <div className="gst-share__controls">
          <label>
            {texts.scope}
            <select value={scope} onChange={(event) => setScope(event.target.value as ExternalScope)}>
              <option value="respond">{texts.scopeRespond}</option>
              <option value="view">{texts.scopeView}</option>
            </select>
          </label>
          <label>
            {texts.ttl}
            <select value={days} onChange={(event) => setDays(Number(event.target.value))}>
              {LINK_DAYS.map((n) => (
                <option key={n} value={n}>{texts.days(n)}</option>
              ))}
            </select>
          </label>
          <ShellButton size="sm" variant="primary" onClick={() => void issue()} disabled={busy}>
            {busy ? texts.issuing : texts.issue}
          </ShellButton>
        </div>
      )}
      {fresh && (
        <div className="gst-share__fresh">
          <input readOnly value={fresh} aria-label={texts.label} onFocus={(event) => event.currentTarget.select()} />
          <ShellButton size="sm" onClick={() => void copy()}>{copied ? texts.copied : texts.copy}</ShellButton>
          <p className="rec-muted">{texts.newLinkNote}</p>
        </div>
      )}
      {links.length === 0 ? (
        <p className="rec-muted">{texts.none}</p>
      ) : (
        <ul className="gst-share__list">
          {links.map((link) => {
            const state = externalLinkStatus(link);
            return (
              <li key={link.id} className="gst-share__row">
                <span className="gst-badge" style={{ "--badge-color": colors[state] } as CSSProperties}>{texts.state[state]}</span>
                <span>{link.scope === "view" ? texts.scopeView : texts.scopeRespond}</span>
                {link.email && <span>{link.email}</span>}
                <span className="rec-muted">{texts.expiresOn(link.expires_at.slice(0, 10))}</span>
                {canManage && state !== "revoked" && state !== "expired" && (
                  <ShellButton size="sm" variant="ghost" disabled={revoking === link.id} onClick={() => void revokeLink(link.id)}>
                    {texts.revoke}
                  </ShellButton>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
