// "My draft forms" on the home dashboard: the daily logs and inspections I have not submitted,
// late ones first. Hidden once loaded with none.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { Icon } from "../../core/ui/icon";
import { useDictionary } from "../../text/lang";
import type { DraftFormItem } from "./rules";
import { listMyDraftForms } from "./service";
import "../../workflows/issues/issues.css";

export interface MyDraftFormsPanelProps {
  projects: readonly { readonly id: string; readonly name: string }[];
  myId: string;
  /** Opens the project at the form's tab. */
  onOpenProject: (projectId: string, tab: DraftFormItem["kind"]) => void;
}

export function MyDraftFormsPanel({ projects, myId, onOpenProject }: MyDraftFormsPanelProps) {
  const text = useDictionary().home.forms;
  const [items, setItems] = useState<DraftFormItem[] | null>(null);
  const projectKey = projects.map((project) => project.id).sort().join(",");
  useEffect(() => {
    let live = true;
    setItems(null);
    void listMyDraftForms(supabase, projects, myId).then((loaded) => live && setItems(loaded));
    return () => {
      live = false;
    };
  }, [projectKey, myId]); // eslint-disable-line react-hooks/exhaustive-deps -- reload when the set of projects changes, not the list object

  if (items && items.length === 0) return null;
  const stale = items?.filter((item) => item.stale).length ?? 0;
  return (
    <section className="pj-section iss-mywork" aria-label={text.title}>
      <div className="pj-toolbar">
        <h2 className="pj-section__head">
          {text.title}
          {items && <span className="pj-section__count">{text.sub(items.length)}</span>}
        </h2>
        {stale > 0 && <span className="iss-recheck">{text.staleN(stale)}</span>}
      </div>
      {!items ? (
        <p className="iss-muted" role="status">{text.loading}</p>
      ) : (
        <table className="iss-table">
          <tbody>
            {items.map((item) => (
              <tr
                key={`${item.kind}:${item.id}`}
                tabIndex={0}
                onClick={() => onOpenProject(item.projectId, item.kind)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    onOpenProject(item.projectId, item.kind);
                  }
                }}
              >
                <td>
                  <span className="iss-kind">
                    <Icon name={item.kind === "dailylog" ? "history" : "check"} size={13} /> {text.kind[item.kind]}
                  </span>
                </td>
                <td>{item.date}</td>
                <td>{item.label}</td>
                <td data-col="project">{item.projectName}</td>
                <td className={item.stale ? "iss-overdue" : undefined}>{item.stale ? text.staleTag : ""}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
