// The companies tab: search, the company switches and the dialogs that create and manage one.
import { useMemo, useState } from "react";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellToggle } from "../core/ui/shell/ShellControls";
import { ShellInput } from "../core/ui/shell/ShellForm";
import { Spinner } from "../core/ui/shell/Spinner";
import type { Lang } from "../text/language";
import { fillPlaceholders, type Translator } from "../text/translator";
import { formatDay, matchesOrg, shortId } from "./admin-rules";
import { adminSetOrgFeature, type AdminOrg } from "./admin-service";
import { AdminCreateOrgDialog } from "./AdminCreateOrgDialog";
import { AdminOrgDialog } from "./AdminOrgDialog";
import { useAdminAction } from "./use-admin-action";
import type { AdminList } from "./use-admin-list";

export interface AdminOrgsTabProps {
  lang: Lang;
  t: Translator;
  orgs: AdminList<AdminOrg>;
  onFailed: (message?: string) => void;
}

export function AdminOrgsTab({ lang, t, orgs, onFailed }: AdminOrgsTabProps) {
  const [query, setQuery] = useState("");
  const [creating, setCreating] = useState(false);
  const [openOrg, setOpenOrg] = useState<{ id: string; name: string } | null>(null);
  const action = useAdminAction(t, onFailed);
  const shown = useMemo(() => orgs.rows.filter((org) => matchesOrg(org, query)), [orgs.rows, query]);

  const flip = async (org: AdminOrg, on: boolean) => {
    const done = await action.flip(
      org.org_id,
      on,
      { title: t("admin_orgs_off_title"), message: fillPlaceholders(t("admin_orgs_off_msg"), { org: org.org_name || shortId(org.org_id) }) },
      () => adminSetOrgFeature(org.org_id, "field_survey", on),
    );
    if (done) await orgs.reload();
  };

  return (
    <Panel title={t("admin_orgs_title")}>
      <p className="ad-hint">{t("admin_orgs_hint")}</p>
      <div className="ad-bar">
        <ShellInput className="ad-grow" icon="search" value={query} placeholder={t("admin_orgs_search")} aria-label={t("admin_orgs_search")} onChange={(e) => setQuery(e.target.value)} />
        <ShellButton variant="primary" icon="plus" onClick={() => setCreating(true)}>
          {t("admin_orgs_create")}
        </ShellButton>
      </div>
      {orgs.loading ? (
        <p className="ad-status">
          <Spinner /> …
        </p>
      ) : orgs.error ? (
        <p className="ad-alert" role="alert">
          {t("admin_orgs_load_failed")} ({orgs.error})
        </p>
      ) : shown.length === 0 ? (
        <p className="ad-status">{t("admin_orgs_none")}</p>
      ) : (
        <table className="ad-table">
          <thead>
            <tr>
              <th>{t("admin_orgs_col_org")}</th>
              <th>{t("admin_orgs_col_owner")}</th>
              <th>{t("admin_orgs_col_members")}</th>
              <th>{t("admin_orgs_col_projects")}</th>
              <th>{t("admin_orgs_feature_field_survey")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((org) => {
              const name = org.org_name || shortId(org.org_id);
              return (
                <tr key={org.org_id}>
                  <td>
                    <div title={org.org_id}>{name}</div>
                    <div className="ad-muted">{[org.business_no, formatDay(org.created_at, lang)].filter(Boolean).join(" · ")}</div>
                  </td>
                  <td>{org.owner_emails.length ? org.owner_emails.join(", ") : t("admin_orgs_no_owner")}</td>
                  <td className="tnum">{org.member_count}</td>
                  <td className="tnum">{org.project_count}</td>
                  <td>
                    <span className="ad-switch">
                      <ShellToggle
                        checked={org.features.includes("field_survey")}
                        disabled={action.busy !== null}
                        aria-label={`${t("admin_orgs_feature_field_survey")} ${name}`}
                        onChange={(on) => void flip(org, on)}
                      />
                      {action.busy === org.org_id && <Spinner size={14} />}
                    </span>
                  </td>
                  <td>
                    <ShellButton size="sm" onClick={() => setOpenOrg({ id: org.org_id, name })}>
                      {t("admin_orgs_manage")}
                    </ShellButton>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <AdminCreateOrgDialog
        open={creating}
        t={t}
        onClose={() => setCreating(false)}
        onCreated={(id, name) => {
          setCreating(false);
          void orgs.reload();
          setOpenOrg({ id, name });
        }}
      />
      {openOrg && (
        <AdminOrgDialog
          lang={lang}
          t={t}
          orgId={openOrg.id}
          org={orgs.rows.find((o) => o.org_id === openOrg.id) ?? null}
          fallbackName={openOrg.name}
          onChanged={() => void orgs.reload()}
          onClose={() => setOpenOrg(null)}
        />
      )}
    </Panel>
  );
}
