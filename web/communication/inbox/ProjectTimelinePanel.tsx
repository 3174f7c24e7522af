// Below the inbox: the latest ledger events of all the user's projects. Failures read as
// empty; an empty panel is hidden.
import { useEffect, useState } from "react";
import { Icon } from "../../core/ui/icon";
import type { Lang } from "../../text/language";
import { DICTIONARIES } from "../../text/dictionary";
import { formatTimeAgo } from "../time-ago";
import { queryProjectTimeline, type TimelineEvent } from "./service";
import { TIMELINE_CALLS_AT_ONCE, TIMELINE_EVENTS, mapAtMost, mergeTimelines, timelineKind, timelineSubject } from "./timeline-feed";

interface ProjectTimelinePanelProps {
  lang: Lang;
  projects: readonly { id: string; name: string }[];
  onOpenProject: (projectId: string) => void;
}

export function ProjectTimelinePanel({ lang, projects, onOpenProject }: ProjectTimelinePanelProps) {
  const text = DICTIONARIES[lang].home.memory;
  const [events, setEvents] = useState<TimelineEvent[]>([]);
  const projectKey = projects.map((p) => p.id).sort().join(",");
  useEffect(() => {
    let live = true;
    const ids = projectKey ? projectKey.split(",") : [];
    void mapAtMost(ids, TIMELINE_CALLS_AT_ONCE, (id) => queryProjectTimeline(id, { limit: TIMELINE_EVENTS })).then(
      (lists) => live && setEvents(mergeTimelines(lists)),
    );
    return () => {
      live = false;
    };
  }, [projectKey]);

  if (events.length === 0) return null;
  const verbs: Readonly<Record<string, string>> = text.verbs;
  const now = Date.now();
  return (
    <section className="ib-section" aria-label={text.title}>
      <h2 className="ib-section__head">
        {text.title} <span className="ib-count">{text.sub(events.length)}</span>
      </h2>
      <ul className="ib-list">
        {events.map((event) => {
          const kind = timelineKind(event.verb);
          const subject = timelineSubject(event, text.states);
          return (
            <li key={event.event_id} className="ib-row">
              <button type="button" className="ib-row__open" onClick={() => onOpenProject(event.project_id)}>
                <span className="ib-row__title">
                  <Icon name={kind === "sheet" ? "layers" : "check"} size={14} /> {text[kind]}
                  {" · "}
                  {verbs[event.verb] ?? event.verb}
                  {subject && ` · ${subject}`}
                </span>
                <span className="ib-row__meta">
                  <span>{projects.find((p) => p.id === event.project_id)?.name ?? ""}</span>
                  <span>{formatTimeAgo(Date.parse(event.occurred_at), now, lang)}</span>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
