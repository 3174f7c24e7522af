// The project's tags: list, add and delete (owners and editors); others read.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { apiErrorDetail } from "../../core/diag/api-error";
import { useConfirm } from "../../core/feedback/confirm";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { ProjectDialog } from "../ProjectDialog";
import { useDictionary } from "../../text/lang";
import { createProjectTag, DEFAULT_TAG_COLOR, deleteProjectTag, type ProjectTag } from "../service/tags";
import { NamedColourForm } from "./NamedColourForm";
import { swatchColour } from "./swatch";
import { TagLoadError } from "./TagLoadError";

export interface TagManagerDialogProps {
  projectId: string;
  tags: readonly ProjectTag[];
  canManage: boolean;
  /** Reloads tags and assignments after every change. */
  onChanged: () => Promise<void>;
  /** Why the tag list could not be loaded, or empty. */
  loadError?: string;
  onClose: () => void;
}

export function TagManagerDialog({ projectId, tags, canManage, onChanged, loadError = "", onClose }: TagManagerDialogProps) {
  const text = useDictionary().tags;
  const confirm = useConfirm();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const run = async (write: () => Promise<unknown>) => {
    setBusy(true);
    setError("");
    try {
      await write();
      return true;
    } catch (failure) {
      setError(apiErrorDetail(failure));
      return false;
    } finally {
      setBusy(false);
      await onChanged();
    }
  };

  const remove = async (tag: ProjectTag) => {
    const ok = await confirm({ title: text.delete, message: text.deleteConfirm, danger: true, confirmLabel: text.delete });
    if (ok) await run(() => deleteProjectTag(supabase, tag.id));
  };

  return (
    <ProjectDialog title={text.manageTitle} closeLabel={text.close} onClose={onClose} error={error}>
      <div className="pj-form">
        {loadError && <TagLoadError detail={loadError} onRetry={() => void onChanged()} />}
        {tags.length === 0 ? (
          !loadError && <p className="pj-aside">{text.addedEmpty}</p>
        ) : (
          <ul className="pj-rows" aria-label={text.manageTitle}>
            {tags.map((tag) => (
              <li key={tag.id} className="pj-row" data-tag-id={tag.id}>
                <span className="pj-dot" style={{ background: swatchColour(tag.color, DEFAULT_TAG_COLOR) }} aria-hidden />
                <span className="pj-row__main">{tag.name}</span>
                {canManage && <ShellIconButton name="trash" size={15} tip={`${text.delete} ${tag.name}`} disabled={busy} onClick={() => void remove(tag)} />}
              </li>
            ))}
          </ul>
        )}
        {canManage ? (
          <NamedColourForm text={text} defaultColour={DEFAULT_TAG_COLOR} busy={busy} onAdd={(tag) => run(() => createProjectTag(supabase, projectId, tag))} />
        ) : (
          <p className="pj-aside">{text.readOnly}</p>
        )}
      </div>
    </ProjectDialog>
  );
}
