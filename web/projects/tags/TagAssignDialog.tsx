// The tags of one drawing as toggle chips: a chip changes at once, the write follows, and a
// refused write puts the chip back.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { apiErrorDetail } from "../../core/diag/api-error";
import { AccessNotice } from "../../core/ui/shell/AccessNotice";
import { ProjectDialog } from "../ProjectDialog";
import { useDictionary } from "../../text/lang";
import { attachSheetTag, DEFAULT_TAG_COLOR, detachSheetTag, type ProjectTag } from "../service/tags";
import { swatchColour } from "./swatch";
import { TagLoadError } from "./TagLoadError";

export interface TagAssignDialogProps {
  projectId: string;
  sheet: { id: string; name: string };
  tags: readonly ProjectTag[];
  attached: readonly string[];
  canAssign: boolean;
  onChanged: () => Promise<void>;
  /** Why the tag list could not be loaded, or empty. */
  loadError?: string;
  onClose: () => void;
}

export function TagAssignDialog({ projectId, sheet, tags, attached, canAssign, onChanged, loadError = "", onClose }: TagAssignDialogProps) {
  const dict = useDictionary();
  const text = dict.tags;
  /** The state a chip shows while its write is under way. */
  const [pending, setPending] = useState<ReadonlyMap<string, boolean>>(new Map());
  const [error, setError] = useState("");
  const pressed = (tagId: string) => pending.get(tagId) ?? attached.includes(tagId);

  const settle = (tagId: string) =>
    setPending((map) => {
      const next = new Map(map);
      next.delete(tagId);
      return next;
    });

  const toggle = async (tagId: string) => {
    if (pending.has(tagId)) return;
    const on = !pressed(tagId);
    setPending((map) => new Map(map).set(tagId, on));
    setError("");
    try {
      if (on) await attachSheetTag(supabase, sheet.id, tagId, projectId);
      else await detachSheetTag(supabase, sheet.id, tagId);
      await onChanged();
    } catch (failure) {
      setError(apiErrorDetail(failure));
    } finally {
      settle(tagId);
    }
  };

  return (
    <ProjectDialog title={`${text.assignTitle} · ${sheet.name}`} closeLabel={text.close} onClose={onClose} error={error}>
      <div className="pj-form">
        {loadError && <TagLoadError detail={loadError} onRetry={() => void onChanged()} />}
        {tags.length === 0 ? (
          !loadError && <p className="pj-aside">{text.noCatalog}</p>
        ) : (
          <>
            {canAssign ? <p className="pj-aside">{text.assignHint}</p> : <AccessNotice reason={text.readOnlyAssign} remedy={dict.access.askOwner} />}
            <div className="pj-chips" role="group" aria-label={text.assignTitle}>
              {tags.map((tag) => (
                <button key={tag.id} type="button" className="pj-chip" aria-pressed={pressed(tag.id)} disabled={!canAssign} onClick={() => void toggle(tag.id)}>
                  <span className="pj-dot" style={{ background: swatchColour(tag.color, DEFAULT_TAG_COLOR) }} aria-hidden />
                  {tag.name}
                </button>
              ))}
            </div>
          </>
        )}
      </div>
    </ProjectDialog>
  );
}
