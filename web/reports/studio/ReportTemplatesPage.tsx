// The report studio ("/templates"): an organisation's ready templates and the builder that
// makes new versions from sample reports, for its owners and administrators.
import { useEffect, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { listMyOrgs } from "../../core/identity/orgs";
import type { SignedInPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { translatorFor } from "../../text/translator";
import { archiveReportTemplate, listReadyReportTemplates } from "../templates/service";
import type { ReportTemplate } from "../templates/types";
import { useReportAction } from "../tab/useReportAction";
import { TemplateBuilder } from "./TemplateBuilder";
import { TemplateList } from "./TemplateList";
import "./studio.css";

interface ManagedOrg {
  org_id: string;
  name: string;
}

export function ReportTemplatesPage({ lang }: SignedInPageProps) {
  const t = useMemo(() => translatorFor(lang), [lang]);
  const { busy, error, run } = useReportAction("templatesApi");
  const [orgs, setOrgs] = useState<ManagedOrg[] | null>(null);
  const [orgId, setOrgId] = useState<string | null>(null);
  const [templates, setTemplates] = useState<ReportTemplate[]>([]);
  const [view, setView] = useState<"list" | "builder">("list");

  // eslint-disable-next-line react-hooks/exhaustive-deps -- once per page
  useEffect(() => {
    if (!supabase) return;
    void run(async () => {
      const managed = (await listMyOrgs()).filter((o) => o.role === "owner" || o.role === "admin");
      setOrgs(managed);
      setOrgId(managed[0]?.org_id ?? null);
    });
  }, []);
  const loadTemplates = async (org: string) => setTemplates(await listReadyReportTemplates(supabase, org));
  // eslint-disable-next-line react-hooks/exhaustive-deps -- once per organisation
  useEffect(() => void (orgId && run(() => loadTemplates(orgId))), [orgId]);

  const body = () => {
    if (!supabase) return <p className="rec-note">{t("tpl_demo_note")}</p>;
    if (orgs === null) return null;
    if (!orgId) return <p className="rec-note">{t("tpl_need_org_admin")}</p>;
    return (
      <>
        {orgs.length > 1 && (
          <label>
            {t("tpl_org")}
            <select value={orgId} onChange={(e) => setOrgId(e.target.value)}>
              {orgs.map((o) => <option key={o.org_id} value={o.org_id}>{o.name}</option>)}
            </select>
          </label>
        )}
        {view === "list" ? (
          <>
            <div className="nv-form__row">
              <h2>{t("tpl_ready_list")}</h2>
              <ShellButton variant="primary" onClick={() => setView("builder")}>{t("tpl_create_new")}</ShellButton>
            </div>
            <TemplateList t={t} templates={templates} busy={busy} onArchive={(template) => void run(async () => { await archiveReportTemplate(supabase, template.id); await loadTemplates(orgId); })} />
          </>
        ) : (
          <>
            <div className="nv-form__row">
              <h2>{t("tpl_create_title")}</h2>
              <ShellButton variant="ghost" onClick={() => setView("list")}>{t("tpl_back_to_list")}</ShellButton>
            </div>
            <TemplateBuilder t={t} orgId={orgId} readyCount={templates.length} onSaved={() => { setView("list"); void run(() => loadTemplates(orgId)); }} />
          </>
        )}
      </>
    );
  };

  return (
    <main className="nv-tpl-studio">
      <header>
        <h1>{t("tpl_title")}</h1>
        <p className="rec-muted">{t("tpl_desc")}</p>
      </header>
      {error && <p className="rec-error" role="alert">{error}</p>}
      {body()}
    </main>
  );
}
