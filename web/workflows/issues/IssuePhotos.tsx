// An issue's photos grouped by phase, with the phase select and the batch upload.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { Icon } from "../../core/ui/icon";
import { ShellSelect } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { errorText, issuePhotoTally } from "../status";
import { runSequentialBatch, uploadIssuePhoto } from "./photo-upload";
import { issuePhotoUrl, setIssuePhotoPhase } from "./service";
import type { IssuePhoto, PhotoPhase } from "./types";

type PhaseChoice = PhotoPhase | "general";
const GROUPS: PhaseChoice[] = ["before", "after", "general"];
const phaseOf = (photo: IssuePhoto): PhaseChoice => photo.phase ?? "general";

/** Signed URLs of the shown photos; the downscaled copy where there is one. */
function usePhotoUrls(photos: readonly IssuePhoto[]): ReadonlyMap<string, string | null> {
  const [urls, setUrls] = useState<ReadonlyMap<string, string | null>>(new Map());
  useEffect(() => {
    let live = true;
    void Promise.all(
      photos.map(async (photo) => [photo.id, await issuePhotoUrl(supabase, photo.inline_path ?? photo.storage_path, photo.bucket)] as const),
    ).then((pairs) => live && setUrls(new Map(pairs)));
    return () => {
      live = false;
    };
  }, [photos]);
  return urls;
}

export interface IssuePhotosProps {
  projectId: string;
  issueId: string;
  photos: readonly IssuePhoto[];
  canUpload: boolean;
  onChanged: () => void | Promise<void>;
  onError: (message: string) => void;
}

export function IssuePhotos({ projectId, issueId, photos, canUpload, onChanged, onError }: IssuePhotosProps) {
  const issues = useDictionary().issues;
  const text = issues.detail;
  const urls = usePhotoUrls(photos);
  const [phase, setPhase] = useState<PhaseChoice>("general");
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const tally = issuePhotoTally(photos);
  const phaseOptions = GROUPS.map((value) => ({ value, label: text.photoPhase[value] }));

  const upload = async (files: File[]) => {
    if (files.length === 0) return;
    const chosen = phase === "general" ? null : phase;
    setProgress({ done: 0, total: files.length });
    const result = await runSequentialBatch(
      files,
      (file) => uploadIssuePhoto(supabase, projectId, issueId, file, null, chosen),
      (done, total) => setProgress({ done, total }),
    );
    setProgress(null);
    setPhase("general");
    if (result.ok > 0) await onChanged();
    if (result.failed > 0) onError(text.photoUploadFailed(result.failed, result.firstError ?? ""));
  };
  const changePhase = async (photo: IssuePhoto, next: PhaseChoice) => {
    try {
      await setIssuePhotoPhase(supabase, photo.id, next === "general" ? null : next);
      await onChanged();
    } catch (failure) {
      onError(errorText(failure));
    }
  };

  return (
    <section className="iss-section">
      <h3>{photos.length > 0 ? text.photoTally(tally.total, tally.before, tally.after) : text.photosSection}</h3>
      {photos.length === 0 && <p className="iss-muted">{text.noPhotos}</p>}
      {GROUPS.map((group) => {
        const inGroup = photos.filter((photo) => phaseOf(photo) === group);
        if (inGroup.length === 0) return null;
        return (
          <div key={group}>
            <p className="iss-muted">{text.photoPhase[group]}</p>
            <div className="iss-photos">
              {inGroup.map((photo) => {
                const url = urls.get(photo.id);
                return (
                  <figure key={photo.id} data-photo-id={photo.id}>
                    {url ? (
                      <img src={url} alt={photo.caption ?? ""} loading="lazy" />
                    ) : (
                      <span className="iss-photo-missing" role="img" aria-label={text.photoMissing}>
                        <Icon name="eye" size={18} />
                      </span>
                    )}
                    {/* A photo sent through a guest link has no uploader. */}
                    {photo.added_by === null && <figcaption className="iss-photo-external">{issues.external}</figcaption>}
                    {canUpload && (
                      <ShellSelect<PhaseChoice>
                        label={text.photoPhase.label}
                        value={phaseOf(photo)}
                        onChange={(next) => void changePhase(photo, next)}
                        options={phaseOptions}
                      />
                    )}
                  </figure>
                );
              })}
            </div>
          </div>
        );
      })}
      {canUpload ? (
        <div className="iss-row">
          <ShellSelect<PhaseChoice> label={text.photoPhase.label} value={phase} onChange={setPhase} options={phaseOptions} />
          <label className="dv-btn dv-btn--secondary dv-btn--sm" aria-disabled={progress !== null || undefined}>
            <Icon name="plus" size={15} />
            {text.addPhoto}
            <input
              type="file"
              accept="image/*"
              multiple
              hidden
              disabled={progress !== null}
              aria-label={text.addPhoto}
              onChange={(event) => {
                const files = [...(event.target.files ?? [])];
                event.target.value = "";
                void upload(files);
              }}
            />
          </label>
          {progress && (
            <span className="iss-muted" role="status">
              {text.photoUploading(progress.done, progress.total)}
            </span>
          )}
        </div>
      ) : (
        <p className="iss-muted" role="note">
          {text.noPhotoUpload}
        </p>
      )}
    </section>
  );
}
