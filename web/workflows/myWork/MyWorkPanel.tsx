// "My work" on the home dashboard: the open records assigned to me across my projects.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { Icon, type IconName } from "../../core/ui/icon";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { normalizeIssueStatus, normalizeRfiStatus, normalizeSubmittalStatus } from "../status";
import { loadMyWork, workReaders, type MyWorkItem, type WorkKind } from "./loadMyWork";
import "../issues/issues.css";

const KIND_ICON: Record<WorkKind, IconName> = { issue: "pin", rfi: "comment", submittal: "layers" };

export interface MyWorkPanelProps {
  projects: readonly { readonly id: string; readonly name: string }[];
  myId: string;
  /** Opens the project, on the row's record when a row was chosen. */
  onOpenProject: (projectId: string, item?: MyWorkItem) => void;
  onOpenInbox?: () => void;
}

export function MyWorkPanel({ projects, myId, onOpenProject, onOpenInbox }: MyWorkPanelProps) {
  const dictionary = useDictionary();
  const text = dictionary.home;
  const [items, setItems] = useState<MyWorkItem[] | null>(null);
  const projectKey = projects.map((project) => project.id).sort().join(",");
  useEffect(() => {
    let live = true;
    setItems(null);
    void loadMyWork(projects, myId, workReaders(supabase)).then((loaded) => live && setItems(loaded));
    return () => {
      live = false;
    };
  }, [projectKey, myId]); // eslint-disable-line react-hooks/exhaustive-deps -- reload when the set of projects changes, not the list object

  if (items && items.length === 0) return null;
  const statusLabel = (item: MyWorkItem) => {
    if (item.kind === "issue") return dictionary.issues.status[normalizeIssueStatus(item.status)];
    if (item.kind === "rfi") return dictionary.rfi.status[normalizeRfiStatus(item.status)];
    return dictionary.submittal.status[normalizeSubmittalStatus(item.status)];
  };
  const overdue = items?.filter((item) => item.overdue).length ?? 0;
  return (
    <section className="pj-section iss-mywork" aria-label={text.myWork}>
      <div className="pj-toolbar">
        <h2 className="pj-section__head">
          {text.myWork}
          {items && <span className="pj-section__count">{text.myWorkSub(items.length)}</span>}
        </h2>
        {overdue > 0 && <span className="iss-recheck">{text.overdueN(overdue)}</span>}
        <span className="dv-grow" />
        {onOpenInbox && (
          <ShellButton size="sm" variant="ghost" onClick={onOpenInbox}>
            {text.openInbox}
          </ShellButton>
        )}
      </div>
      {!items ? (
        <p className="iss-muted" role="status">
          {text.loading}
        </p>
      ) : (
        <table className="iss-table">
          <tbody>
            {items.map((item) => (
              <tr
                key={`${item.kind}:${item.id}`}
                title={`${item.projectName} · ${item.title}`}
                tabIndex={0}
                onClick={() => onOpenProject(item.projectId, item)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    onOpenProject(item.projectId, item);
                  }
                }}
              >
                <td>
                  <span className="iss-kind">
                    <Icon name={KIND_ICON[item.kind]} size={13} /> {text.kind[item.kind]}
                  </span>
                </td>
                <td>#{item.number}</td>
                <td>{item.title}</td>
                <td data-col="project">{item.projectName}</td>
                <td data-col="status">{statusLabel(item)}</td>
                <td data-overdue={item.overdue || undefined} className={item.overdue ? "iss-overdue" : undefined}>
                  {item.due ? text.due(item.due) : text.noDue}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
