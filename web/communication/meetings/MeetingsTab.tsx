// The project's meetings tab: open action items, the minutes list, and the dialogs to write
// minutes and to work through one meeting's proposals.
import { useCallback, useEffect, useState } from "react";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { authorName } from "../../reports/forms/rules";
import { DICTIONARIES } from "../../text/dictionary";
import { errorText } from "../../workflows/status";
import { MeetingDialog } from "./MeetingDialog";
import { NewMeetingDialog } from "./NewMeetingDialog";
import { ANALYSIS_BADGE } from "./proposal-view";
import { TaskList } from "./TaskList";
import { listMeetings, listMeetingTasks, type Meeting, type MeetingTask } from "./service";
import "../../workflows/records/records.css";
import "./meetings.css";

export function MeetingsTab({ project, lang, meId }: ProjectTabContext) {
  const text = DICTIONARIES[lang].meeting;
  const canWrite = hasProjectPermission(project.myRole, "uploadSheets");
  const [meetings, setMeetings] = useState<Meeting[] | null>(null);
  const [tasks, setTasks] = useState<MeetingTask[]>([]);
  const [error, setError] = useState("");
  const [creating, setCreating] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    setError("");
    try {
      const [m, t] = await Promise.all([listMeetings(project.id), listMeetingTasks(project.id)]);
      setMeetings(m);
      setTasks(t);
    } catch (failure) {
      setMeetings((current) => current ?? []);
      setError(errorText(failure));
    }
  }, [project.id]);
  useEffect(() => void reload(), [reload]);

  const open = meetings?.find((m) => m.id === openId) ?? null;
  const author = (id: string | null) => authorName(id, meId, project.members, DICTIONARIES[lang].chat.me);
  return (
    <section className="rec-tab mt-board">
      <div className="rec-head">
        <div>
          <h2>{text.title}</h2>
          <p className="rec-muted">{text.sub}</p>
        </div>
        <div className="rec-actions">
          {meetings && <span className="rec-muted">{text.count(meetings.length)}</span>}
          {canWrite ? (
            <ShellButton variant="primary" onClick={() => setCreating(true)}>
              {text.newBtn}
            </ShellButton>
          ) : (
            <p className="rec-note">{text.noWrite}</p>
          )}
        </div>
      </div>
      {error && (
        <p className="rec-error" role="alert">
          {error}
        </p>
      )}
      <TaskList tasks={tasks} canWrite={canWrite} lang={lang} onChanged={reload} onError={setError} />
      {meetings && meetings.length === 0 && !error ? (
        <div className="mt-empty">
          <strong>{text.empty}</strong>
          <p className="rec-muted">{canWrite ? text.emptyBody : text.emptyBodyNoWrite}</p>
          {canWrite && <ShellButton onClick={() => setCreating(true)}>{text.emptyCta}</ShellButton>}
        </div>
      ) : (
        <ul className="mt-list">
          {(meetings ?? []).map((m) => (
            <li key={m.id}>
              <button type="button" className="mt-row" onClick={() => setOpenId(m.id)}>
                <span className="mt-row__date">{m.held_at}</span>
                {m.visibility === "restricted" && <span className="mt-private">{`🔒 ${text.privateBadge}`}</span>}
                <strong className="mt-row__title">{m.title}</strong>
                {m.meeting_type && <span className="rec-muted">{m.meeting_type}</span>}
                <span className="rec-muted">{author(m.created_by)}</span>
                <span className={`mt-badge mt-badge--${m.analysis_status}`}>{text[ANALYSIS_BADGE[m.analysis_status]]}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {creating && (
        <NewMeetingDialog
          project={project}
          meId={meId}
          lang={lang}
          onClose={() => setCreating(false)}
          onCreated={async (meeting) => {
            setCreating(false);
            await reload();
            setOpenId(meeting.id);
          }}
        />
      )}
      {open && (
        <MeetingDialog
          meeting={open}
          project={project}
          meId={meId}
          lang={lang}
          canWrite={canWrite}
          onClose={() => setOpenId(null)}
          onChanged={reload}
        />
      )}
    </section>
  );
}
