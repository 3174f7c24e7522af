// Invitations waiting for the signed-in user, on the dashboard; accepted by invitation id.
import { useState } from "react";
import { projectRoleLabel } from "../core/identity/project-roles";
import { Icon } from "../core/ui/icon";
import { ShellButton } from "../core/ui/shell/ShellButton";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import type { InvitationRow } from "../projects/service";

export interface PendingInvitationsBannerProps {
  t: Translator;
  lang: Lang;
  invitations: readonly InvitationRow[];
  onAccept: (invitation: InvitationRow) => Promise<void>;
}

export function PendingInvitationsBanner({ t, lang, invitations, onAccept }: PendingInvitationsBannerProps) {
  const [accepting, setAccepting] = useState<ReadonlySet<string>>(new Set());
  const rows = invitations.filter((i) => !accepting.has(i.id));
  if (rows.length === 0) return null;
  const accept = (invitation: InvitationRow) => {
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
          <span>{t("sh_inv_role").replace("{role}", projectRoleLabel(invitation.role, lang))}</span>
          <ShellButton size="sm" variant="primary" onClick={() => accept(invitation)}>
            {t("sh_inv_accept")}
          </ShellButton>
        </div>
      ))}
    </section>
  );
}
