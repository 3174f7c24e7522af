// The ready templates a project's writer may fill: those of every organisation the user belongs
// to other than as a guest, or only the project's own organisation when it has one.
import type { SupabaseClient } from "@supabase/supabase-js";
import { listMyOrgs } from "../../core/identity/orgs";
import { listReadyReportTemplates } from "../templates/service";
import type { ReportTemplate } from "../templates/types";
import type { ReportLabels } from "../sections/fill";

export interface TemplateOption {
  template: ReportTemplate;
  label: string;
  usesSurvey: boolean;
}

export const usesExteriorSurvey = (template: Pick<ReportTemplate, "sections">): boolean =>
  template.sections.some((s) => (s.binding ?? "").trim().startsWith("exteriorSurvey."));

/** The ready templates of each organisation whose templates the project may use. */
export async function readyTemplatesByOrg(client: SupabaseClient, projectOrgId: string | null) {
  const orgs = (await listMyOrgs()).filter((o) => o.role !== "guest" && (projectOrgId === null || o.org_id === projectOrgId));
  return Promise.all(orgs.map(async (org) => ({ org, templates: await listReadyReportTemplates(client, org.org_id) })));
}

export async function loadTemplateOptions(client: SupabaseClient, projectOrgId: string | null, l: ReportLabels): Promise<TemplateOption[]> {
  const lists = await readyTemplatesByOrg(client, projectOrgId);
  return lists.flatMap(({ org, templates }) =>
    templates.map((template) => ({
      template,
      usesSurvey: usesExteriorSurvey(template),
      label: `${org.name} · ${template.name} v${template.version}${template.report_kind ? ` (${template.report_kind})` : ""} — ${l.tplPickMeta(template.sections.length, template.created_at.slice(0, 10))}`,
    })),
  );
}
