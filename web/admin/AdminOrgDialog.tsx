// One company: its name and business number, members with their roles, and projects.
import { useCallback, useEffect, useId, useState } from "react";
import { useConfirm } from "../core/feedback/confirm";
import { useToast } from "../core/feedback/toast";
import { Icon } from "../core/ui/icon";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge } from "../core/ui/shell/ShellControls";
import { Field, ShellInput, ShellSelect } from "../core/ui/shell/ShellForm";
import { ShellModal } from "../core/ui/shell/ShellModal";
import { Spinner } from "../core/ui/shell/Spinner";
import type { Lang } from "../text/language";
import { fillPlaceholders, type Translator } from "../text/translator";
import { alreadyMember, formatDay, ORG_NAME_MAX } from "./admin-rules";
import { adminOrgDetail, adminSetOrgMember, adminUpdateOrg, ORG_ROLES, type AdminOrg, type AdminOrgDetail, type OrgRole } from "./admin-service";
import { useAdminAction } from "./use-admin-action";

export interface AdminOrgDialogProps {
  lang: Lang;
  t: Translator;
  orgId: string;
  org: AdminOrg | null;
  fallbackName: string;
  onChanged: () => void;
  onClose: () => void;
}

export function AdminOrgDialog({ lang, t, orgId, org, fallbackName, onChanged, onClose }: AdminOrgDialogProps) {
  const toast = useToast();
  const confirm = useConfirm();
  const report = useCallback((message: string) => toast.error(message), [toast]);
  const action = useAdminAction(t, report);
  const ids = { title: useId(), name: useId(), bizno: useId() };
  const title = org?.org_name || fallbackName;
  const [name, setName] = useState(org?.org_name ?? fallbackName);
  const [bizno, setBizno] = useState(org?.business_no ?? "");
  const [detail, setDetail] = useState<AdminOrgDetail | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<OrgRole>("member");
  const roleOptions = ORG_ROLES.map((value) => ({ value, label: t(`org_role_${value}`) }));

  const load = useCallback(async () => {
    try {
      setDetail(await adminOrgDetail(orgId));
      setFailure(null);
    } catch (error) {
      setFailure(error instanceof Error ? error.message : String(error));
    }
  }, [orgId]);
  useEffect(() => {
    void load();
  }, [load]);

  const savedName = org?.org_name ?? fallbackName;
  const canSave = action.busy === null && name.trim() !== "" && (name.trim() !== savedName || bizno.trim() !== (org?.business_no ?? ""));
  const save = async () => {
    if (await action.run("save", () => adminUpdateOrg(orgId, name.trim(), bizno.trim()), t("admin_member_saved"))) onChanged();
  };

  const changeMember = async (key: string, memberEmail: string, next: OrgRole | null, success: string) => {
    const done = await action.run(key, () => adminSetOrgMember(orgId, memberEmail, next), success);
    if (done) {
      await load();
      onChanged();
    }
    return done;
  };
  const remove = async (memberEmail: string) => {
    const sure = await confirm({
      danger: true,
      title: t("admin_orgs_remove_title"),
      message: fillPlaceholders(t("admin_orgs_remove_msg"), { email: memberEmail, org: title }),
      confirmLabel: t("admin_orgs_remove"),
      cancelLabel: t("admin_cancel"),
    });
    if (sure) await changeMember(`remove:${memberEmail}`, memberEmail, null, t("admin_orgs_member_removed"));
  };
  const add = async () => {
    const wanted = email.trim();
    if (!wanted || action.busy) return;
    if (detail && alreadyMember(wanted, detail.members)) {
      toast.error(t("admin_orgs_already_member"));
      return;
    }
    if (await changeMember("add", wanted, role, t("admin_orgs_member_added"))) setEmail("");
  };
  const busy = action.busy !== null;

  return (
    <ShellModal open onClose={onClose} wide labelledBy={ids.title}>
      <Panel title={title} titleId={ids.title} onClose={onClose} closeLabel={t("admin_close")}>
        <div className="ad-form">
          <Field label={t("admin_orgs_f_name")} htmlFor={ids.name}>
            <ShellInput id={ids.name} value={name} maxLength={ORG_NAME_MAX} disabled={busy} onChange={(e) => setName(e.target.value)} />
          </Field>
          <Field label={t("admin_orgs_f_bizno")} htmlFor={ids.bizno}>
            <ShellInput id={ids.bizno} value={bizno} maxLength={40} disabled={busy} onChange={(e) => setBizno(e.target.value)} />
          </Field>
          <div className="ad-actions">
            <ShellButton variant="primary" disabled={!canSave} busy={action.busy === "save"} onClick={() => void save()}>
              {t("admin_member_save")}
            </ShellButton>
          </div>

          {failure ? (
            <p className="ad-alert" role="alert">
              {t("admin_orgs_detail_failed")} ({failure})
            </p>
          ) : !detail ? (
            <p className="ad-status">
              <Spinner /> …
            </p>
          ) : (
            <>
              <h3>
                {t("admin_orgs_members")} ({detail.members.length})
              </h3>
              {detail.members.length === 0 && <p className="ad-status">{t("admin_orgs_no_members")}</p>}
              <ul className="ad-list">
                {detail.members.map((m) => (
                  <li key={m.user_id}>
                    <div className="ad-grow">
                      <div>{m.email}</div>
                      <div className="ad-muted">{[m.name, formatDay(m.joined_at, lang)].filter(Boolean).join(" · ")}</div>
                    </div>
                    <ShellSelect
                      value={m.role}
                      options={roleOptions}
                      disabled={busy}
                      label={`${t("admin_col_role")} ${m.email}`}
                      onChange={(next) => void changeMember(`role:${m.email}`, m.email, next, t("admin_orgs_role_changed"))}
                    />
                    <ShellButton size="sm" variant="ghost" icon="trash" disabled={busy} busy={action.busy === `remove:${m.email}`} onClick={() => void remove(m.email)}>
                      {t("admin_orgs_remove")}
                    </ShellButton>
                  </li>
                ))}
              </ul>
              <div className="ad-bar">
                <ShellInput
                  className="ad-grow"
                  type="email"
                  value={email}
                  placeholder={t("admin_orgs_add_ph")}
                  aria-label={t("admin_orgs_add_ph")}
                  disabled={busy}
                  onChange={(e) => setEmail(e.target.value)}
                  onEnter={() => void add()}
                />
                <ShellSelect value={role} options={roleOptions} disabled={busy} label={t("admin_col_role")} onChange={setRole} />
                <ShellButton disabled={busy || !email.trim()} busy={action.busy === "add"} onClick={() => void add()}>
                  {t("admin_orgs_add")}
                </ShellButton>
              </div>
              <p className="ad-hint">{t("admin_orgs_add_hint")}</p>

              <h3>
                {t("admin_orgs_projects")} ({detail.projects.length})
              </h3>
              {detail.projects.length === 0 ? (
                <p className="ad-status">{t("admin_orgs_no_projects")}</p>
              ) : (
                <ul className="ad-list">
                  {detail.projects.map((p) => (
                    <li key={p.id}>
                      <Icon name="folder" size={15} />
                      <span className="ad-grow">{p.name}</span>
                      {p.owner_email && <ShellBadge>{p.owner_email}</ShellBadge>}
                      <span className="ad-muted">{formatDay(p.created_at, lang)}</span>
                    </li>
                  ))}
                </ul>
              )}
            </>
          )}
        </div>
      </Panel>
    </ShellModal>
  );
}
