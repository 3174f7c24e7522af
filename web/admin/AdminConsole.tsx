// "/admin": the operators' console. Without operator rights it shows its notice and asks the
// backend nothing; the procedures check the rights again on the server.
import { useCallback, useMemo, useState, type ReactNode } from "react";
import { AccessNotice } from "../core/ui/shell/AccessNotice";
import { CountTabs } from "../core/ui/shell/CountTabs";
import type { SignedInPageProps } from "../core/router/route-pages";
import { translatorFor } from "../text/translator";
import { adminListOrgs, adminListUserFeatures, adminListUsers } from "./admin-service";
import { AdminAgentsTab } from "./AdminAgentsTab";
import { AdminAutodevTab } from "./AdminAutodevTab";
import { AdminBlogTab } from "./AdminBlogTab";
import { AdminMarketingTab } from "./AdminMarketingTab";
import { AdminMembersTab } from "./AdminMembersTab";
import { AdminOrgsTab } from "./AdminOrgsTab";
import { AdminStatusTab } from "./AdminStatusTab";
import { AdminTrafficTab } from "./AdminTrafficTab";
import { AdminWorkTab } from "./AdminWorkTab";
import { isDoneTask, openDecisionsByItem, sortWork } from "./pipeline-rules";
import {
  listBlogRequests,
  listDecisions,
  listDeployLog,
  listDevQueue,
  listErrorClusters,
  listMarketingTasks,
  listTriageRuns,
  listVoc,
  loadOutboxMetrics,
  loadOverview,
} from "./pipeline-service";
import { useAdminAction } from "./use-admin-action";
import { useAdminBoard, useAdminList } from "./use-admin-list";
import "./admin.css";

export type AdminTab = "work" | "autodev" | "status" | "members" | "orgs" | "blog" | "marketing" | "traffic" | "agents";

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
  const [tab, setTab] = useState<AdminTab>("work");
  const [alert, setAlert] = useState<string | null>(null);
  const failed = useCallback((message?: string) => setAlert(message || t("admin_action_failed")), [t]);
  const action = useAdminAction(t, failed);
  const orgs = useAdminList(adminListOrgs, true);
  const users = useAdminList(adminListUsers, true);
  const userFeatures = useAdminList(adminListUserFeatures, true);
  const queue = useAdminList(listDevQueue, true);
  const decisions = useAdminList(listDecisions, true);
  const deploys = useAdminList(listDeployLog, true);
  const errors = useAdminList(listErrorClusters, true);
  const runs = useAdminList(listTriageRuns, true);
  const voc = useAdminList(listVoc, true);
  const blog = useAdminList(listBlogRequests, true);
  const tasks = useAdminList(listMarketingTasks, true);
  const overview = useAdminBoard(loadOverview, {}, true);
  const outbox = useAdminBoard(loadOutboxMetrics, null, true);

  const open = useMemo(() => openDecisionsByItem(decisions.rows), [decisions.rows]);
  const work = useMemo(() => sortWork(queue.rows, open), [queue.rows, open]);
  const reviewCount = work.filter((w) => w.stage === "review").length;
  const badge = (count: number) => (count > 0 ? count : undefined);
  const tabs: { value: AdminTab; label: string; count?: number }[] = [
    { value: "work", label: t("admin_tab_work"), count: badge(reviewCount) },
    { value: "autodev", label: t("admin_tab_autodev"), count: badge(queue.rows.filter((i) => i.needs_approval).length) },
    { value: "status", label: t("admin_tab_status") },
    { value: "members", label: t("admin_tab_members"), count: badge(users.rows.length) },
    { value: "orgs", label: t("admin_tab_orgs"), count: badge(orgs.rows.length) },
    { value: "blog", label: t("admin_tab_blog"), count: badge(blog.rows.filter((b) => b.status === "review").length) },
    { value: "marketing", label: t("admin_tab_marketing"), count: badge(tasks.rows.filter((x) => !isDoneTask(x)).length) },
    { value: "traffic", label: t("traffic_section") },
    { value: "agents", label: t("admin_tab_agents") },
  ];

  const panel = (): ReactNode => {
    switch (tab) {
      case "work":
        return <AdminWorkTab lang={lang} t={t} work={work} open={open} queue={queue} decisions={decisions} voc={voc.rows} action={action} />;
      case "autodev":
        return <AdminAutodevTab lang={lang} t={t} queue={queue} deploys={deploys.rows} action={action} />;
      case "status":
        return (
          <AdminStatusTab lang={lang} t={t} overview={overview} outbox={outbox} reviewCount={reviewCount} deploys={deploys.rows} voc={voc} errors={errors} runs={runs} action={action} />
        );
      case "orgs":
        return <AdminOrgsTab lang={lang} t={t} orgs={orgs} onFailed={failed} />;
      case "members":
        return <AdminMembersTab lang={lang} t={t} users={users} userFeatures={userFeatures} />;
      case "blog":
        return <AdminBlogTab t={t} blog={blog} action={action} onFailed={failed} />;
      case "marketing":
        return <AdminMarketingTab t={t} tasks={tasks.rows} blog={blog.rows} />;
      case "traffic":
        return <AdminTrafficTab lang={lang} t={t} />;
      case "agents":
        return <AdminAgentsTab lang={lang} t={t} queue={queue.rows} tasks={tasks.rows} blog={blog.rows} />;
    }
  };

  return (
    <>
      <CountTabs
        value={tab}
        onChange={(next) => {
          setTab(next);
          setAlert(null);
        }}
        tabs={tabs}
      />
      {alert && (
        <p className="ad-alert" role="alert">
          {alert}
        </p>
      )}
      <div role="tabpanel">{panel()}</div>
    </>
  );
}
