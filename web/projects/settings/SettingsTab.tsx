// Project settings: the general fields, location and type, and the danger zone.
import { useEffect, useState } from "react";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Field, ShellInput } from "../../core/ui/shell/ShellForm";
import { Panel } from "../../core/ui/shell/Panel";
import { useUnsavedChangesGuard } from "../../core/unsaved-changes";
import type { ProjectFields, ProjectView } from "../service";
import type { ProjectTabContext } from "../page/tab-context";
import { parseCoordinate } from "./coordinates";

interface Draft {
  name: string;
  site: string;
  client: string;
  code: string;
  lat: string;
  lng: string;
  projectType: string;
}

const draftOf = (p: ProjectView): Draft => ({
  name: p.name, site: p.site, client: p.client, code: p.code,
  lat: p.lat === null ? "" : String(p.lat), lng: p.lng === null ? "" : String(p.lng), projectType: p.projectType ?? "",
});

export function SettingsTab(ctx: ProjectTabContext) {
  const { t, project } = ctx;
  const editable = hasProjectPermission(project.myRole, "editSettings");
  const [draft, setDraft] = useState<Draft>(() => draftOf(project));
  const [saved, setSaved] = useState(false);
  const [deleteArmed, setDeleteArmed] = useState(false);
  useEffect(() => setDraft(draftOf(project)), [project]);
  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), 1600);
    return () => clearTimeout(timer);
  }, [saved]);
  const changed = JSON.stringify(draft) !== JSON.stringify(draftOf(project));
  useUnsavedChangesGuard(editable && changed);
  const save = () => {
    const fields: ProjectFields = {
      name: draft.name.trim() || project.name, site: draft.site.trim(), client: draft.client.trim(), code: draft.code.trim(),
      lat: parseCoordinate(draft.lat), lng: parseCoordinate(draft.lng), projectType: draft.projectType.trim() || null,
    };
    void ctx.onSave(fields).then((ok) => ok && setSaved(true));
  };
  const input = (key: keyof Draft, label: string, extra: { placeholder?: string; list?: string; inputMode?: "decimal" } = {}) => (
    <Field label={label}>
      <ShellInput aria-label={label} disabled={!editable} value={draft[key]} onChange={(e) => setDraft((d) => ({ ...d, [key]: e.target.value }))} {...extra} />
    </Field>
  );
  return (
    <div className="pj-section">
      {!editable && <p className="pj-aside">{t("st_only_owner")}</p>}
      <Panel title={t("st_general")}>
        <form className="pj-form" onSubmit={(e) => (e.preventDefault(), changed && editable && save())}>
          {input("name", t("st_name"))}
          {input("site", t("st_site"))}
          {input("code", t("st_code"))}
          {input("client", t("st_client"))}
          <Field label={t("st_location")}>
            <div className="pj-toolbar">
              {input("lat", t("st_lat"), { inputMode: "decimal" })}
              {input("lng", t("st_lng"), { inputMode: "decimal" })}
            </div>
          </Field>
          <Field label={t("st_project_type")} hint={t("st_project_type_hint")}>
            <ShellInput aria-label={t("st_project_type")} list="pj-project-types" disabled={!editable} placeholder={t("st_project_type_ph")} value={draft.projectType} onChange={(e) => setDraft((d) => ({ ...d, projectType: e.target.value }))} />
            <datalist id="pj-project-types">
              <option value={t("st_project_type_suggestion_1")} />
            </datalist>
          </Field>
          <div className="pj-toolbar">
            <ShellButton type="submit" variant="primary" disabled={!editable || !changed}>
              {t("st_save")}
            </ShellButton>
            {saved && <span className="pj-aside" role="status">{t("st_saved")}</span>}
          </div>
        </form>
      </Panel>
      <Panel title={t("st_soon")}>
        <ul className="pj-aside">
          <li>{t("st_audit")}</li>
          <li>{t("st_notif")}</li>
        </ul>
      </Panel>
      {editable && (
        <Panel title={t("st_danger")}>
          <p className="pj-aside">
            <strong>{t("st_delete_t")}</strong> — {t("st_delete_s")}
          </p>
          <ShellButton variant="danger" onClick={() => (deleteArmed ? ctx.onDelete() : setDeleteArmed(true))}>
            {deleteArmed ? `${t("st_delete_btn")}?` : t("st_delete_btn")}
          </ShellButton>
        </Panel>
      )}
    </div>
  );
}
