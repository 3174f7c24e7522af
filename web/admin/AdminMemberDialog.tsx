// One member: operator rights and the personal field-survey switch.
import { useCallback, useId } from "react";
import { useConfirm } from "../core/feedback/confirm";
import { useToast } from "../core/feedback/toast";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellToggle } from "../core/ui/shell/ShellControls";
import { Spinner } from "../core/ui/shell/Spinner";
import { ShellModal } from "../core/ui/shell/ShellModal";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatDay, userLabel } from "./admin-rules";
import { adminSetAppAdmin, adminSetUserFeature, type AdminUser } from "./admin-service";
import { useAdminAction } from "./use-admin-action";

export interface AdminMemberDialogProps {
  lang: Lang;
  t: Translator;
  member: AdminUser;
  surveyOn: boolean;
  onUsersChanged: () => void;
  onFeaturesChanged: () => void;
  onClose: () => void;
}

export function AdminMemberDialog({ lang, t, member, surveyOn, onUsersChanged, onFeaturesChanged, onClose }: AdminMemberDialogProps) {
  const toast = useToast();
  const confirm = useConfirm();
  const report = useCallback((message: string) => toast.error(message), [toast]);
  const action = useAdminAction(t, report);
  const titleId = useId();
  const busy = action.busy !== null;

  const setOperator = async (on: boolean) => {
    if (!on) {
      const sure = await confirm({ danger: true, title: t("admin_role_revoke_title"), message: t("admin_role_revoke_msg"), confirmLabel: t("admin_role_revoke"), cancelLabel: t("admin_cancel") });
      if (!sure) return;
    }
    if (await action.run("admin", () => adminSetAppAdmin(member.id, on), t(on ? "admin_role_granted" : "admin_role_revoked"))) onUsersChanged();
  };
  const flipSurvey = async (on: boolean) => {
    const done = await action.flip("survey", on, { title: t("admin_member_fs_off_title"), message: t("admin_member_fs_off_msg") }, () =>
      adminSetUserFeature(member.id, "field_survey", on),
    );
    if (done) onFeaturesChanged();
  };

  return (
    <ShellModal open onClose={onClose} labelledBy={titleId}>
      <Panel title={userLabel(member)} titleId={titleId} onClose={onClose} closeLabel={t("admin_close")}>
        <div className="ad-form">
          <dl className="ad-muted">
            <div>{member.email}</div>
            <div>
              {t("admin_col_joined")} {formatDay(member.created_at, lang)} · {t("admin_col_projects")} {member.project_count}
            </div>
          </dl>
          <div className="ad-bar">
            <span className="ad-grow">{t("admin_role_admin")}</span>
            {member.is_admin ? (
              <ShellButton variant="danger" disabled={busy} busy={action.busy === "admin"} onClick={() => void setOperator(false)}>
                {t("admin_role_revoke")}
              </ShellButton>
            ) : (
              <ShellButton variant="primary" disabled={busy} busy={action.busy === "admin"} onClick={() => void setOperator(true)}>
                {t("admin_role_grant")}
              </ShellButton>
            )}
          </div>
          {member.is_admin && <p className="ad-hint">{t("admin_role_self_note")}</p>}
          <div className="ad-bar">
            <div className="ad-grow">
              <div>{t("admin_member_fs")}</div>
              <p className="ad-hint">{t("admin_member_fs_hint")}</p>
            </div>
            <ShellToggle checked={surveyOn} disabled={busy} aria-label={t("admin_member_fs")} onChange={(on) => void flipSurvey(on)} />
            {action.busy === "survey" && <Spinner size={14} />}
          </div>
        </div>
      </Panel>
    </ShellModal>
  );
}
