// Every markup of a project, read page by page, grouped by sheet, each one openable in the editor.
import { useCallback, useEffect, useState } from "react";
import { Badge } from "../../../core/ui/scoped/Badge";
import { Button } from "../../../core/ui/scoped/Button";
import { MarkupKindIcon } from "../../../markups/MarkupKindIcon";
import type { MarkupRow } from "../../../markups/row";
import type { OpenSheetOptions } from "../../../projects/page/tab-context";
import type { ProjectView, SheetView } from "../../../projects/service";
import type { Lang } from "../../../text/language";
import styles from "../chrome.module.css";
import { markupLabels } from "../../../markups/markupLabels";
import { groupAnnotationRows } from "./annotationRows";
import { annotationsText } from "./annotationsText";

export interface ProjectAnnotationsListProps {
  project: ProjectView;
  lang: Lang;
  onOpenSheet?: (sheet: SheetView, options: OpenSheetOptions) => void;
  /** The project's markup rows, every page of them. */
  loadRows(projectId: string): Promise<MarkupRow[]>;
}

export function ProjectAnnotationsList({ project, lang, onOpenSheet, loadRows }: ProjectAnnotationsListProps) {
  const tabLang = lang === "en" ? "en" : "ko";
  const t = annotationsText[tabLang];
  const [rows, setRows] = useState<MarkupRow[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());

  const load = useCallback(() => {
    let gone = false;
    setLoading(true);
    setError(null);
    loadRows(project.id).then(
      (next) => {
        if (gone) return;
        setRows(next);
        setLoading(false);
      },
      (failure: unknown) => {
        if (gone) return;
        setError(failure instanceof Error ? failure.message : String(failure));
        setLoading(false);
      },
    );
    return () => {
      gone = true;
    };
  }, [loadRows, project.id]);
  useEffect(load, [load]);

  const sheets = new Map(project.sheets.map((sheet) => [sheet.id, sheet]));
  const members = new Map(project.members.map((member) => [member.id, member.name]));
  const groups = groupAnnotationRows(rows ?? [], (id) => members.get(id) || undefined, tabLang, markupLabels[tabLang]);
  const total = rows?.length ?? 0;

  return (
    <section className={styles.annotations}>
      <header className={styles.annotationsHead}>
        <h2>{t.title}</h2>
        {total > 0 && <span className={styles.muted}>{t.total(total)}</span>}
        <span className={styles.spacer} />
        <button type="button" className={styles.iconGhost} title={t.refresh} aria-label={t.refresh} onClick={load}>
          ↺
        </button>
      </header>
      {error && (
        <div role="alert" className={styles.errorBar}>
          {t.failed(error)}
        </div>
      )}
      {loading && <p className={styles.muted}>{t.loading}</p>}
      {!loading && rows && total === 0 && <p className={styles.muted}>{t.empty}</p>}
      {groups.map((group) => {
        const sheet = sheets.get(group.sheetId);
        const open = !closed.has(group.sheetId);
        const head = sheet ? [sheet.code, sheet.name].filter(Boolean).join(" ") : t.unknownSheet;
        return (
          <div key={group.sheetId} className={styles.annotationGroup}>
            <button
              type="button"
              className={styles.annotationGroupHead}
              aria-expanded={open}
              onClick={() =>
                setClosed((current) => {
                  const next = new Set(current);
                  if (next.has(group.sheetId)) next.delete(group.sheetId);
                  else next.add(group.sheetId);
                  return next;
                })
              }
            >
              <strong>{head}</strong>
              <span className={styles.muted}>{t.groupCount(group.items.length)}</span>
            </button>
            {open && (
              <ul className={styles.annotationList}>
                {group.items.map((item) => (
                  <li key={item.key} className={styles.annotationRow}>
                    <MarkupKindIcon kind={item.kind} />
                    <span className={styles.annotationLabel}>{item.label}</span>
                    <span className={styles.muted}>
                      {item.author}
                      {item.date && ` · ${item.date}`}
                      {` · ${t.page(item.pageIndex + 1)}`}
                    </span>
                    {item.published && <Badge variant="success">{t.published}</Badge>}
                    {sheet && onOpenSheet && (
                      <Button size="sm" variant="ghost" onClick={() => onOpenSheet(sheet, { focusMarkupId: item.annId })}>
                        {t.view}
                      </Button>
                    )}
                  </li>
                ))}
              </ul>
            )}
          </div>
        );
      })}
    </section>
  );
}
