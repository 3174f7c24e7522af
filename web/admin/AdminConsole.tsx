// "/admin": the operators' console. Without operator rights it shows its notice and asks the
// backend nothing; the procedures check the rights again on the server.
import { useCallback, useMemo, useState } from "react";
import { AccessNotice } from "../core/ui/shell/AccessNotice";
import { CountTabs } from "../core/ui/shell/CountTabs";
import type { SignedInPageProps } from "../core/router/route-pages";
import { translatorFor } from "../text/translator";
import { adminListOrgs, adminListUserFeatures, adminListUsers } from "./admin-service";
import { AdminMembersTab } from "./AdminMembersTab";
import { AdminOrgsTab } from "./AdminOrgsTab";
import { useAdminList } from "./use-admin-list";
import "./admin.css";

export type AdminTab = "members" | "orgs";

export function AdminConsole({ lang, isAppAdmin }: SignedInPageProps) {
  const t = useMemo(() => translatorFor(lang), [lang]);
  return (
    <div className="ad-page">
      <header>
        <h1 className="ad-title">{t("admin_title")}</h1>
        {isAppAdmin && <p className="ad-sub">{t("admin_sub")}</p>}
      </header>
      {isAppAdmin ? (
        <OperatorConsole lang={lang} />
      ) : (
        <AccessNotice variant="page" title={t("admin_no_access")} reason={t("admin_no_access_s")} />
      )}
    </div>
  );
}

function OperatorConsole({ lang }: Pick<SignedInPageProps, "lang">) {
  const t = useMemo(() => translatorFor(lang), [lang]);
  const [tab, setTab] = useState<AdminTab>("members");
  const [alert, setAlert] = useState<string | null>(null);
  const orgs = useAdminList(adminListOrgs, true);
  const users = useAdminList(adminListUsers, true);
  const userFeatures = useAdminList(adminListUserFeatures, true);
  const failed = useCallback((message?: string) => setAlert(message || t("admin_action_failed")), [t]);
  const badge = (count: number) => (count > 0 ? count : undefined);

  return (
    <>
      <CountTabs
        value={tab}
        onChange={(next) => {
          setTab(next);
          setAlert(null);
        }}
        tabs={[
          { value: "members", label: t("admin_tab_members"), count: badge(users.rows.length) },
          { value: "orgs", label: t("admin_tab_orgs"), count: badge(orgs.rows.length) },
        ]}
      />
      {alert && (
        <p className="ad-alert" role="alert">
          {alert}
        </p>
      )}
      <div role="tabpanel">
        {tab === "orgs" ? (
          <AdminOrgsTab lang={lang} t={t} orgs={orgs} onFailed={failed} />
        ) : (
          <AdminMembersTab lang={lang} t={t} users={users} userFeatures={userFeatures} />
        )}
      </div>
    </>
  );
}
