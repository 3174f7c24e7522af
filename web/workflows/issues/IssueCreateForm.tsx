// The form that turns a placed pin into an issue.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Field, ShellSelect } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { errorText, PRIORITIES, type Priority } from "../status";
import { createIssue } from "./service";
import type { Issue } from "./types";
import { activeMembers, type IssueMember } from "./people";

export interface PendingPin {
  readonly page: number;
  readonly x: number;
  readonly y: number;
}

export interface IssueCreateFormProps {
  sheetId: string | null;
  pin: PendingPin;
  members: readonly IssueMember[];
  onCreated: (issue: Issue) => void | Promise<void>;
  onCancel: () => void;
  onError: (message: string) => void;
}

export function IssueCreateForm({ sheetId, pin, members, onCreated, onCancel, onError }: IssueCreateFormProps) {
  const text = useDictionary().issues;
  const form = text.form;
  const id = useId();
  const titleRef = useRef<HTMLInputElement>(null);
  const [title, setTitle] = useState("");
  const [description, setDescription] = useState("");
  const [priority, setPriority] = useState<Priority>("normal");
  const [assignee, setAssignee] = useState("");
  const [due, setDue] = useState("");
  const [saving, setSaving] = useState(false);
  useEffect(() => titleRef.current?.focus(), []);

  const canCreate = title.trim() !== "" && sheetId !== null && !saving;
  const submit = async () => {
    if (!canCreate) return;
    setSaving(true);
    try {
      const issue = await createIssue(supabase, {
        sheetId,
        page: pin.page,
        x: pin.x,
        y: pin.y,
        title: title.trim(),
        description: description.trim() || null,
        priority,
        assignee: assignee || null,
        due: due || null,
      });
      await onCreated(issue);
    } catch (failure) {
      onError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };
  const submitOnCtrlEnter = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void submit();
    }
  };

  return (
    <form
      className="iss-section"
      aria-labelledby={`${id}-title`}
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <h3 id={`${id}-title`}>{form.newTitle}</h3>
      <Field label={form.titleLabel} htmlFor={`${id}-t`}>
        <div className="sh-input">
          <input
            id={`${id}-t`}
            ref={titleRef}
            placeholder={form.titlePlaceholder}
            value={title}
            onChange={(event) => setTitle(event.target.value)}
            onKeyDown={submitOnCtrlEnter}
          />
        </div>
      </Field>
      <Field label={form.descLabel} htmlFor={`${id}-d`}>
        <textarea
          id={`${id}-d`}
          className="iss-textarea"
          placeholder={form.descPlaceholder}
          value={description}
          onChange={(event) => setDescription(event.target.value)}
        />
      </Field>
      <Field label={form.priorityLabel} htmlFor={`${id}-p`}>
        <ShellSelect<Priority>
          id={`${id}-p`}
          value={priority}
          onChange={setPriority}
          options={PRIORITIES.map((value) => ({ value, label: text.priority[value] }))}
        />
      </Field>
      <Field label={form.assigneeLabel} htmlFor={`${id}-a`}>
        <ShellSelect
          id={`${id}-a`}
          value={assignee}
          onChange={setAssignee}
          options={[
            { value: "", label: form.assigneeNone },
            ...activeMembers(members).map((m) => ({ value: m.id, label: m.name })),
          ]}
        />
      </Field>
      <Field label={form.dueLabel} htmlFor={`${id}-due`}>
        <div className="sh-input">
          <input id={`${id}-due`} type="date" value={due} onChange={(event) => setDue(event.target.value)} />
        </div>
      </Field>
      <div className="iss-row">
        <ShellButton type="submit" variant="primary" disabled={!canCreate} busy={saving}>
          {form.create}
        </ShellButton>
        <ShellButton variant="ghost" onClick={onCancel}>
          {form.cancel}
        </ShellButton>
      </div>
    </form>
  );
}
