// Who follows an issue: watch or unwatch oneself; field rights add and remove others.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellSelect } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { useReloadingAction } from "../records/useRecordAction";
import { activeMembers, personName, type IssueMember, type PeopleBook } from "./people";
import { addIssueWatcher, removeIssueWatcher } from "./service";
import type { IssueWatcher } from "./types";

export interface IssueWatchersProps {
  issueId: string;
  watchers: readonly IssueWatcher[];
  meId: string;
  canManage: boolean;
  members: readonly IssueMember[];
  people: PeopleBook;
  onChanged: () => void | Promise<void>;
  onError: (message: string) => void;
}

export function IssueWatchers(props: IssueWatchersProps) {
  const { issueId, watchers, meId, canManage, people } = props;
  const text = useDictionary().issues.refine.watchers;
  const [adding, setAdding] = useState("");
  const { busy, run } = useReloadingAction(props.onChanged, props.onError);
  const watching = watchers.some((w) => w.user_id === meId);
  const candidates = activeMembers(props.members).filter((m) => !watchers.some((w) => w.user_id === m.id));
  return (
    <section className="iss-section">
      <div className="iss-row">
        <h3>{text.section}</h3>
        <span className="dv-grow" />
        <ShellButton
          size="sm"
          icon="eye"
          busy={busy}
          onClick={() => void run(() => (watching ? removeIssueWatcher(supabase, issueId, meId) : addIssueWatcher(supabase, issueId, meId)))}
        >
          {watching ? text.unwatch : text.watch}
        </ShellButton>
      </div>
      {watchers.length === 0 ? (
        <p className="iss-muted">{text.none}</p>
      ) : (
        <ul className="iss-stamps">
          {watchers.map((watcher) => (
            <li key={watcher.user_id}>
              <span>{personName(watcher.user_id, people)}</span>
              <span className="dv-grow" />
              {(canManage || watcher.user_id === meId) && (
                <ShellButton size="sm" variant="ghost" disabled={busy} onClick={() => void run(() => removeIssueWatcher(supabase, issueId, watcher.user_id))}>
                  {text.remove}
                </ShellButton>
              )}
            </li>
          ))}
        </ul>
      )}
      {canManage && candidates.length > 0 && (
        <div className="iss-row">
          <ShellSelect
            label={text.addPlaceholder}
            value={adding}
            onChange={setAdding}
            options={[{ value: "", label: text.addPlaceholder }, ...candidates.map((m) => ({ value: m.id, label: m.name }))]}
          />
          <ShellButton
            size="sm"
            disabled={!adding || busy}
            onClick={() => void run(async () => (await addIssueWatcher(supabase, issueId, adding), setAdding("")))}
          >
            {text.add}
          </ShellButton>
        </div>
      )}
    </section>
  );
}
