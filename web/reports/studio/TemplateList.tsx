// The organisation's ready templates: the newest version of each name as a card, older ones
// folded away, archiving after a question, and one card's part editor open at a time.
import { useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { fillPlaceholders, type Translator } from "../../text/translator";
import type { ReportTemplate } from "../templates/types";
import { PartEditor } from "./PartEditor";

export interface TemplateListProps {
  t: Translator;
  templates: readonly ReportTemplate[];
  busy: boolean;
  onArchive: (template: ReportTemplate) => void;
}

export function groupByName(templates: readonly ReportTemplate[]): { newest: ReportTemplate; older: ReportTemplate[] }[] {
  const groups = new Map<string, ReportTemplate[]>();
  for (const template of templates) groups.set(template.name, [...(groups.get(template.name) ?? []), template]);
  return [...groups.values()].map((list) => {
    const sorted = [...list].sort((a, b) => b.version - a.version);
    return { newest: sorted[0]!, older: sorted.slice(1) };
  });
}

export function TemplateList({ t, templates, busy, onArchive }: TemplateListProps) {
  const confirm = useConfirm();
  const [open, setOpen] = useState<string | null>(null);
  const archive = async (template: ReportTemplate) => {
    if (await confirm({ title: t("tpl_archive"), message: t("tpl_archive_confirm"), confirmLabel: t("tpl_archive"), danger: true })) onArchive(template);
  };
  if (templates.length === 0)
    return (
      <div className="rec-empty">
        <h3>{t("tpl_list_empty_title")}</h3>
        <p>{t("tpl_list_empty_body")}</p>
      </div>
    );
  const card = (template: ReportTemplate) => (
    <>
      <h3>{`${template.name} v${template.version}`}</h3>
      <p className="rec-muted">{[template.report_kind, `${t("tpl_section_count")} ${template.sections.length}`, template.created_at.slice(0, 10)].filter(Boolean).join(" · ")}</p>
    </>
  );
  return (
    <ul className="nv-tpl-list">
      {groupByName(templates).map(({ newest, older }) => (
        <li key={newest.id} className="nv-tpl-card">
          {card(newest)}
          <div className="nv-form__row">
            <ShellButton aria-expanded={open === newest.id} onClick={() => setOpen(open === newest.id ? null : newest.id)}>{t("tpl_parts")}</ShellButton>
            <ShellButton variant="danger" disabled={busy} onClick={() => void archive(newest)}>{t("tpl_archive")}</ShellButton>
          </div>
          {open === newest.id && <PartEditor t={t} template={newest} />}
          {older.length > 0 && (
            <details>
              <summary>{fillPlaceholders(t("tpl_older_versions"), { n: older.length })}</summary>
              <ul>{older.map((o) => <li key={o.id}>{card(o)}</li>)}</ul>
            </details>
          )}
        </li>
      ))}
    </ul>
  );
}
