// The open action items above the minutes, overdue ones first, with filters for overdue
// and unassigned items; writers tick them off one at a time.
import { useState } from "react";
import type { Lang } from "../../text/language";
import { DICTIONARIES } from "../../text/dictionary";
import { errorText } from "../../workflows/status";
import { isTaskOverdue, isTaskUnassigned, openTasksInOrder, todayLocal } from "./rules";
import { setMeetingTaskStatus, type MeetingTask } from "./service";

type Filter = "all" | "overdue" | "unassigned";

interface TaskListProps {
  tasks: readonly MeetingTask[];
  canWrite: boolean;
  lang: Lang;
  onChanged: () => Promise<void>;
  onError: (text: string) => void;
}

export function TaskList({ tasks, canWrite, lang, onChanged, onError }: TaskListProps) {
  const text = DICTIONARIES[lang].meeting;
  const [filter, setFilter] = useState<Filter>("all");
  const [busyId, setBusyId] = useState<string | null>(null);
  if (tasks.length === 0) return null;
  const today = todayLocal();
  const open = openTasksInOrder(tasks, today);
  const overdue = open.filter((t) => isTaskOverdue(t, today)).length;
  const unassigned = open.filter(isTaskUnassigned).length;
  const shown = open.filter((t) => filter === "all" || (filter === "overdue" ? isTaskOverdue(t, today) : isTaskUnassigned(t)));

  const toggle = async (task: MeetingTask) => {
    if (busyId) return;
    setBusyId(task.id);
    try {
      await setMeetingTaskStatus(task.id, task.status === "done" ? "open" : "done");
      await onChanged();
    } catch (failure) {
      onError(errorText(failure));
    } finally {
      setBusyId(null);
    }
  };
  const filterButton = (value: Filter, label: string) => (
    <button type="button" className={`mt-chip${filter === value ? " mt-chip--on" : ""}`} aria-pressed={filter === value}
      onClick={() => setFilter(filter === value ? "all" : value)}>
      {label}
    </button>
  );
  return (
    <section className="mt-tasks" aria-label={text.tasksTitle}>
      <div className="mt-tasks__head">
        <h3>{text.tasksTitle}</h3>
        <span className="rec-muted">{text.tasksOpen(open.length)}</span>
        {overdue > 0 && filterButton("overdue", text.tasksOverdue(overdue))}
        {unassigned > 0 && filterButton("unassigned", text.tasksUnassigned(unassigned))}
      </div>
      {!canWrite && <p className="rec-note">{text.noTaskToggle}</p>}
      <ul className="mt-task-list">
        {shown.map((task) => {
          const late = isTaskOverdue(task, today);
          return (
            <li key={task.id} className="mt-task">
              {canWrite && (
                <input type="checkbox" aria-label={`${text.taskDone}: ${task.title}`} checked={task.status === "done"}
                  disabled={busyId !== null} onChange={() => void toggle(task)} />
              )}
              <span className="mt-task__title">{task.title}</span>
              <span className="rec-muted">{task.assignee_hint?.trim() || text.taskUnassigned}</span>
              {task.due_date && (
                <span className={late ? "mt-late" : "rec-muted"}>{late ? text.taskOverdueAt(task.due_date) : `~${task.due_date}`}</span>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
