// Invitations waiting for the signed-in user, on the dashboard; accepted by invitation id.
import { useState } from "react";
import { projectRoleLabel } from "../core/identity/project-roles";
import { Icon } from "../core/ui/icon";
import { ShellButton } from "../core/ui/shell/ShellButton";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import type { PendingInvitation } from "../projects/service";

export interface PendingInvitationsBannerProps {
  t: Translator;
  lang: Lang;
  invitations: readonly PendingInvitation[];
  onAccept: (invitation: PendingInvitation) => Promise<void>;
}

/** Names the project and, while the sender's account exists, who sent the invitation. */
export function invitationText(t: Translator, lang: Lang, invitation: PendingInvitation): string {
  const text = invitation.inviter_name ? t("sh_inv_from").replace("{inviter}", invitation.inviter_name) : t("sh_inv_role");
  return text.replace("{project}", invitation.project_name).replace("{role}", projectRoleLabel(invitation.role, lang));
}

export function PendingInvitationsBanner({ t, lang, invitations, onAccept }: PendingInvitationsBannerProps) {
  const [accepting, setAccepting] = useState<ReadonlySet<string>>(new Set());
  const rows = invitations.filter((i) => !accepting.has(i.id));
  if (rows.length === 0) return null;
  const accept = (invitation: PendingInvitation) => {
    setAccepting((s) => new Set(s).add(invitation.id));
    onAccept(invitation).catch(() =>
      setAccepting((s) => {
        const next = new Set(s);
        next.delete(invitation.id);
        return next;
      }),
    );
  };
  return (
    <section className="rt-invites" aria-label={t("sh_inv_aria")}>
      {rows.map((invitation) => (
        <div key={invitation.id} className="rt-invites__row">
          <Icon name="send" size={16} />
          <span>{invitationText(t, lang, invitation)}</span>
          <ShellButton size="sm" variant="primary" onClick={() => accept(invitation)}>
            {t("sh_inv_accept")}
          </ShellButton>
        </div>
      ))}
    </section>
  );
}
