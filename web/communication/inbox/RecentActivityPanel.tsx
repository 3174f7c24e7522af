// Below the inbox: the latest changed records and forms of all the user's projects. A failed
// query empties the panel; an empty panel is hidden.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { Icon, type IconName } from "../../core/ui/icon";
import type { Lang } from "../../text/language";
import { DICTIONARIES } from "../../text/dictionary";
import { normalizeIssueStatus, normalizeRfiStatus, normalizeSubmittalStatus } from "../../workflows/status";
import { formatTimeAgo } from "../time-ago";
import { loadRecentActivity, recentReaders, type RecentActivityEntry, type RecentKind } from "./recent-activity";

const KIND_ICON: Record<RecentKind, IconName> = { issue: "pin", rfi: "comment", submittal: "layers", dailyLog: "history", inspection: "check" };

interface RecentActivityPanelProps {
  lang: Lang;
  projects: readonly { id: string; name: string }[];
  onOpenProject: (projectId: string) => void;
}

export function RecentActivityPanel({ lang, projects, onOpenProject }: RecentActivityPanelProps) {
  const dictionary = DICTIONARIES[lang];
  const text = dictionary.home.recent;
  const [entries, setEntries] = useState<RecentActivityEntry[] | null>(null);
  const projectKey = projects.map((p) => p.id).sort().join(",");
  useEffect(() => {
    let live = true;
    setEntries(null);
    void loadRecentActivity(projects, recentReaders(supabase)).then((loaded) => live && setEntries(loaded));
    return () => {
      live = false;
    };
  }, [projectKey]); // eslint-disable-line react-hooks/exhaustive-deps -- reload when the set of projects changes, not the list object

  if (entries?.length === 0) return null;
  const statusText = (entry: RecentActivityEntry): string => {
    if (entry.kind === "issue") return dictionary.issues.status[normalizeIssueStatus(entry.status)];
    if (entry.kind === "rfi") return dictionary.rfi.status[normalizeRfiStatus(entry.status)];
    if (entry.kind === "submittal") return dictionary.submittal.status[normalizeSubmittalStatus(entry.status)];
    return entry.status === "submitted" ? text.formStatus.submitted : text.formStatus.draft;
  };
  const now = Date.now();
  return (
    <section className="ib-section" aria-label={text.title}>
      <h2 className="ib-section__head">
        {text.title} <span className="ib-count">{text.sub(projects.length)}</span>
      </h2>
      {!entries ? (
        <p className="ib-muted" role="status">
          {text.loading}
        </p>
      ) : (
        <ul className="ib-list">
          {entries.map((entry) => (
            <li key={`${entry.kind}:${entry.id}`} className="ib-row">
              <button type="button" className="ib-row__open" onClick={() => onOpenProject(entry.projectId)}>
                <span className="ib-row__title">
                  <Icon name={KIND_ICON[entry.kind]} size={14} /> {text.kind[entry.kind]}
                  {entry.number !== null && ` #${entry.number}`} {entry.label}
                </span>
                <span className="ib-row__meta">
                  <span>{entry.projectName}</span>
                  <span>{statusText(entry)}</span>
                  {entry.atMs !== null && <span>{formatTimeAgo(entry.atMs, now, lang)}</span>}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
