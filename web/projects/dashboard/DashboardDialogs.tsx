// The dashboard's dialogs: new project, folder name, folder delete, move, project delete.
import { useEffect, useState } from "react";
import { Field, ShellInput } from "../../core/ui/shell/ShellForm";
import type { Translator } from "../../text/translator";
import type { FolderEntry } from "../service";
import { FormDialog } from "../FormDialog";

export interface NewProjectFields {
  name: string;
  site: string;
  client: string;
  code: string;
}

export function NewProjectDialog({ t, onClose, onCreate }: { t: Translator; onClose: () => void; onCreate: (f: NewProjectFields) => void }) {
  const [fields, setFields] = useState<NewProjectFields>({ name: "", site: "", client: "", code: "" });
  const patch = (key: keyof NewProjectFields) => (e: { target: { value: string } }) => setFields((f) => ({ ...f, [key]: e.target.value }));
  const name = fields.name.trim();
  return (
    <FormDialog
      open
      title={t("d_new_t")}
      submitLabel={t("d_create")}
      cancelLabel={t("d_cancel")}
      canSubmit={name !== ""}
      onClose={onClose}
      onSubmit={() => onCreate({ name, site: fields.site.trim(), client: fields.client.trim(), code: fields.code.trim() })}
    >
      <Field label={t("d_new_name")} htmlFor="pj-new-name">
        <ShellInput id="pj-new-name" autoFocus required value={fields.name} placeholder={t("d_new_name_ph")} onChange={patch("name")} />
      </Field>
      <Field label={t("d_new_site")} htmlFor="pj-new-site">
        <ShellInput id="pj-new-site" value={fields.site} placeholder={t("d_new_site_ph")} onChange={patch("site")} />
      </Field>
      <Field label={t("d_new_code")} htmlFor="pj-new-code">
        <ShellInput id="pj-new-code" value={fields.code} placeholder={t("d_new_code_ph")} onChange={patch("code")} />
      </Field>
      <Field label={t("d_new_client")} htmlFor="pj-new-client">
        <ShellInput id="pj-new-client" value={fields.client} placeholder={t("d_new_client_ph")} onChange={patch("client")} />
      </Field>
      <p className="pj-form__note">{t("d_role_owner_note")}</p>
    </FormDialog>
  );
}

export function FolderNameDialog(props: { t: Translator; title: string; submitLabel: string; initial?: string; onClose: () => void; onSubmit: (name: string) => void }) {
  const { t, title, submitLabel, initial = "", onClose, onSubmit } = props;
  const [name, setName] = useState(initial);
  useEffect(() => setName(initial), [initial]);
  return (
    <FormDialog open title={title} submitLabel={submitLabel} cancelLabel={t("d_cancel")} canSubmit={name.trim() !== ""} onClose={onClose} onSubmit={() => onSubmit(name.trim())}>
      <ShellInput autoFocus aria-label={t("d_new_folder_ph")} placeholder={t("d_new_folder_ph")} value={name} onChange={(e) => setName(e.target.value)} />
    </FormDialog>
  );
}

export function MoveToFolderDialog(props: { t: Translator; folders: readonly FolderEntry[]; current: string | null; onClose: () => void; onMove: (folderId: string | null) => void }) {
  const { t, folders, current, onClose, onMove } = props;
  const [choice, setChoice] = useState<string | null>(current);
  const options: { id: string | null; name: string }[] = [{ id: null, name: t("d_no_folder") }, ...folders];
  return (
    <FormDialog open title={t("d_move_folder_t")} submitLabel={t("pc_move_folder")} cancelLabel={t("d_cancel")} onClose={onClose} onSubmit={() => onMove(choice)}>
      <div role="radiogroup" className="pj-chips" aria-label={t("d_move_folder_t")}>
        {options.map((o) => (
          <button key={o.id ?? "none"} type="button" role="radio" aria-checked={choice === o.id} aria-pressed={choice === o.id} className="pj-chip" onClick={() => setChoice(o.id)}>
            {o.name}
            {o.id === current ? " ✓" : ""}
          </button>
        ))}
      </div>
    </FormDialog>
  );
}

export function ConfirmDialog(props: { t: Translator; title: string; body: string; confirmLabel: string; onClose: () => void; onConfirm: () => void }) {
  const { t, title, body, confirmLabel, onClose, onConfirm } = props;
  return (
    <FormDialog open danger title={title} submitLabel={confirmLabel} cancelLabel={t("d_cancel")} onClose={onClose} onSubmit={onConfirm}>
      <p className="pj-aside">{body}</p>
    </FormDialog>
  );
}
