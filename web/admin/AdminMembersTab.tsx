// The members tab: search (applied 250 ms after the last keystroke), operators and the
// personal field-survey switch, edited in the member dialog.
import { useEffect, useMemo, useState } from "react";
import { EmptyState, ShellInput } from "../core/ui/shell/ShellForm";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge } from "../core/ui/shell/ShellControls";
import { Spinner } from "../core/ui/shell/Spinner";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatTime, matchesUser, shortId, userLabel } from "./admin-rules";
import type { AdminUser, AdminUserFeatures } from "./admin-service";
import { AdminMemberDialog } from "./AdminMemberDialog";
import type { AdminList } from "./use-admin-list";

export const MEMBER_SEARCH_DELAY_MS = 250;

export interface AdminMembersTabProps {
  lang: Lang;
  t: Translator;
  users: AdminList<AdminUser>;
  userFeatures: AdminList<AdminUserFeatures>;
}

export function AdminMembersTab({ lang, t, users, userFeatures }: AdminMembersTabProps) {
  const [typed, setTyped] = useState("");
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<string | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setQuery(typed), MEMBER_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  const shown = useMemo(() => users.rows.filter((u) => matchesUser(u, query)), [users.rows, query]);
  const surveyOn = (id: string) => userFeatures.rows.some((row) => row.user_id === id && row.features.includes("field_survey"));
  const member = users.rows.find((u) => u.id === editing) ?? null;

  return (
    <Panel title={t("admin_tab_members")}>
      <div className="ad-bar">
        <ShellInput className="ad-grow" icon="search" value={typed} placeholder={t("admin_members_search")} aria-label={t("admin_members_search")} onChange={(e) => setTyped(e.target.value)} />
        <span className="ad-muted tnum">
          {shown.length}/{users.rows.length}
        </span>
      </div>
      {users.loading ? (
        <p className="ad-status">
          <Spinner /> …
        </p>
      ) : users.rows.length === 0 ? (
        <EmptyState icon="users" title={t("admin_members_empty")} body={t("admin_members_empty_s")} />
      ) : shown.length === 0 ? (
        <EmptyState icon="search" title={t("admin_members_search_empty")} body={t("admin_members_search_empty_s")} />
      ) : (
        <table className="ad-table">
          <thead>
            <tr>
              <th>{t("admin_col_member")}</th>
              <th>{t("admin_col_joined")}</th>
              <th>{t("admin_col_projects")}</th>
              <th>{t("admin_col_role")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((u) => (
              <tr key={u.id}>
                <td>
                  <div>
                    {u.name || u.email || shortId(u.id)} {surveyOn(u.id) && <ShellBadge variant="info">{t("admin_member_fs_badge")}</ShellBadge>}
                  </div>
                  <div className="ad-muted">{u.email}</div>
                </td>
                <td>{formatTime(u.created_at, lang)}</td>
                <td className="tnum">{u.project_count}</td>
                <td>{u.is_admin ? <ShellBadge variant="accent">{t("admin_role_admin")}</ShellBadge> : "—"}</td>
                <td>
                  <ShellButton size="sm" aria-label={`${t("admin_member_edit")} ${userLabel(u)}`} onClick={() => setEditing(u.id)}>
                    {t("admin_member_edit")}
                  </ShellButton>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {member && (
        <AdminMemberDialog
          lang={lang}
          t={t}
          member={member}
          surveyOn={surveyOn(member.id)}
          onUsersChanged={() => void users.reload()}
          onFeaturesChanged={() => void userFeatures.reload()}
          onClose={() => setEditing(null)}
        />
      )}
    </Panel>
  );
}
