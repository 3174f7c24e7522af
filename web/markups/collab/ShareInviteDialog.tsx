// Invite people to the project by e-mail with a role, and hand out a link that opens this sheet.
import { useId, useState } from "react";
import type { ProjectRole } from "../../core/identity/project-roles";
import { invitationLink } from "../../core/router/invite-link";
import { Badge } from "../../core/ui/scoped/Badge";
import { joinClasses } from "../../core/ui/join-classes";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import { useDictionary } from "../../text/lang";
import styles from "./collab.module.css";
import { accessOrder, avatarInitials } from "./participants";
import { RoleFlagBadge, useRoleLabel } from "./RoleFlagBadge";
import type { Participant } from "./session";
import { useCopied } from "./useCopied";

/** A project member as the dialog sees it: a pending invitation carries its id, never a token. */
export interface ShareMember {
  id: string;
  status?: string;
  invitationId?: string;
}

export interface ShareInviteDialogProps {
  open: boolean;
  onClose(): void;
  canInvite: boolean;
  /** Gives the new invitation's token, or nothing. */
  onInvite(email: string, role: ProjectRole): Promise<string | null | undefined>;
  /** A fresh token for a pending invitation. */
  onReissueLink?: (invitationId: string) => Promise<string>;
  participants: readonly Participant[];
  members: readonly ShareMember[];
  localUserId: string | null | undefined;
  projectId: string;
  sheetId?: string | null;
}

const INVITE_ROLES = ["editor", "reviewer", "viewer"] as const satisfies readonly ProjectRole[];
type InviteRole = (typeof INVITE_ROLES)[number];
const messageOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === "string" ? error : "");

export function ShareInviteDialog(props: ShareInviteDialogProps) {
  const dictionary = useDictionary();
  const text = dictionary.collab;
  const share = text.share;
  const roleLabel = useRoleLabel();
  const titleId = useId();
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<InviteRole>("editor");
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<{ sent: string; link: string | null } | null>(null);
  const [error, setError] = useState("");
  const { copiedKey, copy } = useCopied();

  const send = async () => {
    const address = email.trim();
    if (!address || sending) return;
    setResult(null);
    setError("");
    setSending(true);
    try {
      const token = await props.onInvite(address, role);
      setResult({ sent: address, link: token ? invitationLink(props.projectId, token, props.sheetId) : null });
      setEmail("");
      setRole("editor");
    } catch (failure) {
      setError(messageOf(failure) || share.failed);
    } finally {
      setSending(false);
    }
  };

  const memberOf = (userId: string) => props.members.find((m) => m.id === userId);
  const reissue = props.onReissueLink;
  return (
    <ShellModal open={props.open} onClose={props.onClose} labelledBy={titleId}>
      <Panel title={share.title} titleId={titleId} onClose={props.onClose} closeLabel={dictionary.kit.close}>
        <div className={styles.panel}>
          {props.canInvite ? (
            <form
              className={styles.form}
              onSubmit={(event) => {
                event.preventDefault();
                void send();
              }}
            >
              <div className={styles.formRow}>
                <ShellInput type="email" value={email} placeholder={share.emailPh} aria-label={share.inviteLabel} onChange={(event) => setEmail(event.target.value)} />
                <ShellSelect label={share.role} value={role} onChange={setRole} options={INVITE_ROLES.map((value) => ({ value, label: roleLabel(value) }))} />
              </div>
              <ShellButton type="submit" disabled={!email.trim() || sending}>
                {sending ? share.sending : share.send}
              </ShellButton>
            </form>
          ) : (
            <p className={styles.message}>{share.onlyOwner}</p>
          )}
          {error && (
            <p className={styles.error} role="alert">
              {error}
            </p>
          )}
          {result && (
            <div className={styles.section} role="status">
              <p className={styles.message}>{share.sent(result.sent)}</p>
              {result.link && (
                <>
                  <p className={styles.message}>{share.linkHint(result.sent)}</p>
                  <div className={styles.link}>
                    <input readOnly aria-label={share.linkLabel} value={result.link} onFocus={(event) => event.currentTarget.select()} />
                    <ShellButton size="sm" variant="secondary" onClick={() => void copy("new", () => result.link!)}>
                      {copiedKey === "new" ? share.copied : share.copyLink}
                    </ShellButton>
                  </div>
                </>
              )}
            </div>
          )}
          <section className={styles.section}>
            <h3 className={styles.sectionTitle}>
              {share.access} ({props.participants.length})
            </h3>
            {accessOrder(props.participants).map((p) => {
              const member = memberOf(p.userId);
              const invited = member?.status === "invited";
              const invitationId = invited ? member?.invitationId : undefined;
              return (
                <div key={p.userId} className={styles.row} data-user={p.userId}>
                  <span className={styles.initials} style={{ background: p.color }}>
                    {avatarInitials(p.name)}
                  </span>
                  <span className={styles.name}>
                    {p.name}
                    {p.userId === props.localUserId && ` ${text.you}`}
                  </span>
                  {invited ? <Badge variant="warning">{share.invited}</Badge> : <RoleFlagBadge role={p.role} />}
                  {invitationId && props.canInvite && reissue ? (
                    <ShellButton
                      size="sm"
                      variant="ghost"
                      onClick={() => void copy(p.userId, async () => invitationLink(props.projectId, await reissue(invitationId), props.sheetId))}
                    >
                      {copiedKey === p.userId ? share.copied : share.reinvite}
                    </ShellButton>
                  ) : (
                    <span className={joinClasses(styles.dot, p.online ? styles.on : styles.off)} title={p.online ? text.online : text.offline} />
                  )}
                </div>
              );
            })}
          </section>
        </div>
      </Panel>
    </ShellModal>
  );
}
