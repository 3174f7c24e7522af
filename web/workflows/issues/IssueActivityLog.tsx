// An issue's activity log.
import { useDictionary } from "../../text/lang";
import { activityText, activityTime } from "./activity-text";
import { personName, type PeopleBook } from "./people";
import type { IssueActivity } from "./types";

export function IssueActivityLog({ activity, people }: { activity: readonly IssueActivity[]; people: PeopleBook }) {
  const text = useDictionary().issues;
  return (
    <section className="iss-section">
      <h3>{text.detail.activitySection}</h3>
      {activity.length === 0 ? (
        <p className="iss-muted">{text.detail.noActivity}</p>
      ) : (
        <ul className="iss-stamps" aria-label={text.detail.activitySection}>
          {activity.map((entry) => (
            <li key={entry.id}>
              <span>
                {personName(entry.actor, people)} · {activityText(entry, text)}
              </span>
              <span className="dv-grow" />
              <span className="iss-muted">{activityTime(entry.created_at)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
