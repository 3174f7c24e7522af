// The inbox page at "/inbox": what the user must acknowledge, do, waits for or let run over,
// across all projects; approval requests and assigned actions are handled in place.
import { useCallback, useEffect, useState } from "react";
import type { SignedInPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { INBOX_STRINGS } from "./inbox-text";
import { formatDueAt, inboxRowAction, inboxSections, statusText } from "./inbox-view";
import { approveApprovalRequest, queryActionInbox, transitionAction, type InboxItem } from "./service";
import { ProjectTimelinePanel } from "./ProjectTimelinePanel";
import { RecentActivityPanel } from "./RecentActivityPanel";
import "./inbox.css";

export function ActionInboxPage({ lang, projects = [], onOpenProject }: SignedInPageProps) {
  const text = INBOX_STRINGS[lang];
  const [items, setItems] = useState<InboxItem[] | null>(null);
  const [alert, setAlert] = useState("");
  const [busyId, setBusyId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setItems(await queryActionInbox());
    } catch (error) {
      setItems([]);
      setAlert((error instanceof Error && error.message) || INBOX_STRINGS[lang].error);
    }
  }, [lang]);
  useEffect(() => void reload(), [reload]);

  const act = async (item: InboxItem) => {
    const action = inboxRowAction(item);
    if (!action || busyId) return;
    setBusyId(item.itemId);
    setAlert("");
    try {
      if (action === "approve") await approveApprovalRequest(item.itemId);
      else await transitionAction(item.itemId, "accepted");
    } catch (error) {
      setAlert((error instanceof Error && error.message) || text.error);
    } finally {
      setBusyId(null);
      await reload();
    }
  };
  const projectName = (id: string) => projects.find((p) => p.id === id)?.name ?? "";

  return (
    <div className="ib-page">
      <header className="ib-head">
        <span className="ib-kicker">{text.kicker}</span>
        <h1>{text.title}</h1>
        <p className="ib-sub">{text.subtitle}</p>
      </header>
      {alert && (
        <p className="ib-alert" role="alert">
          {alert}
        </p>
      )}
      {!items ? (
        <p className="ib-muted" role="status">
          {text.loading}
        </p>
      ) : (
        inboxSections(items).map(({ category, items: rows }) => (
          <section key={category} className="ib-section" aria-label={text.categories[category]}>
            <h2 className="ib-section__head">
              {text.categories[category]} <span className="ib-count">{rows.length}</span>
            </h2>
            {rows.length === 0 ? (
              <p className="ib-muted">{text.emptyBy[category]}</p>
            ) : (
              <ul className="ib-list">
                {rows.map((item) => {
                  const action = inboxRowAction(item);
                  return (
                    <li key={`${category}:${item.itemType}:${item.itemId}`} className="ib-row">
                      <button type="button" className="ib-row__open" onClick={() => onOpenProject(item.projectId)}>
                        <strong className="ib-row__title">{item.title}</strong>
                        <span className="ib-row__meta">
                          <span>{statusText(item.status, lang)}</span>
                          {projectName(item.projectId) && <span>{projectName(item.projectId)}</span>}
                          {item.dueAt && <span>{formatDueAt(item.dueAt, lang)}</span>}
                        </span>
                        {item.detail && <span className="ib-row__detail">{item.detail}</span>}
                      </button>
                      {action && (
                        <ShellButton size="sm" variant="primary" disabled={busyId === item.itemId} onClick={() => void act(item)}>
                          {text[action]}
                        </ShellButton>
                      )}
                    </li>
                  );
                })}
              </ul>
            )}
          </section>
        ))
      )}
      <RecentActivityPanel lang={lang} projects={projects} onOpenProject={onOpenProject} />
      <ProjectTimelinePanel lang={lang} projects={projects} onOpenProject={onOpenProject} />
    </div>
  );
}
