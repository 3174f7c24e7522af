// The photos of the entry in progress: thumbnails from the device's blobs, the camera or the
// file picker, and the focus dialog that opens on the first new photo.
import { useRef, useState } from "react";
import type { SupabaseClient } from "@supabase/supabase-js";
import { useDictionary } from "../../text";
import { preparePhoto } from "../../workflows/issues/photo-prepare";
import { CameraDialog, cameraAvailable } from "./CameraDialog";
import { FocusDialog } from "./FocusDialog";
import type { SurveyPhoto } from "../model";
import type { SurveyStore } from "../store/offlineStore";
import { LOCAL_PHOTO } from "../store/sync";
import { usePhotoSources } from "./usePhotoSources";

interface Props {
  store: SurveyStore | null;
  /** Null offline: uploaded photos then show only while their signed URLs last. */
  client: SupabaseClient | null;
  photos: readonly SurveyPhoto[];
  disabled: boolean;
  onPhotos: (photos: SurveyPhoto[]) => void;
  onMessage: (text: string) => void;
}

export function EntryPhotos({ store, client, photos, disabled, onPhotos, onMessage }: Props) {
  const t = useDictionary().mobile.survey;
  const thumbs = usePhotoSources(store, client, photos);
  const [camera, setCamera] = useState(false);
  const [focusing, setFocusing] = useState<number | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const cameraRefused = useRef(false);

  const addPhotos = async (files: readonly File[]) => {
    if (!files.length || !store) return;
    const next = [...photos];
    for (const file of files) {
      const id = crypto.randomUUID();
      const prepared = await preparePhoto(file);
      if (!(await store.putPhoto(id, new Uint8Array(await prepared.file.arrayBuffer())))) {
        onMessage(t.photoNotKept);
        continue;
      }
      next.push({ path: LOCAL_PHOTO + id, caption: "" });
    }
    onPhotos(next);
    if (next.length > photos.length) setFocusing(photos.length);
  };
  const usePicker = () => {
    onMessage(`${t.camera.unavailable} · ${t.camera.useDevice}`);
    picker.current?.click();
  };
  const focused = focusing === null ? undefined : photos[focusing];

  return (
    <div className="survey-photos">
      {photos.map((p, i) => (
        <figure key={p.path}>
          <button type="button" aria-label={`${t.focus.title} ${i + 1}`} onClick={() => setFocusing(i)}>
            {thumbs[p.path] ? <img src={thumbs[p.path]} alt={t.photoN(i + 1)} /> : <span>{t.photo}</span>}
          </button>
          {i === 0 && <figcaption>{t.photoRep.badge}</figcaption>}
          {p.focus && <figcaption>{t.focus.badge}</figcaption>}
        </figure>
      ))}
      <button type="button" className="survey-take-photo" disabled={disabled} onClick={() => (cameraAvailable() && !cameraRefused.current ? setCamera(true) : usePicker())}>
        {t.takePhoto}
      </button>
      <input
        ref={picker}
        type="file"
        accept="image/*"
        capture="environment"
        multiple
        hidden
        data-testid="survey-photo-input"
        onChange={(e) => {
          void addPhotos([...(e.target.files ?? [])]);
          e.target.value = "";
        }}
      />
      {camera && (
        <CameraDialog
          onCancel={() => setCamera(false)}
          onDone={(files) => {
            setCamera(false);
            void addPhotos(files);
          }}
          onUnavailable={() => {
            // From now on the button opens the picker itself, where a browser allows it.
            cameraRefused.current = true;
            setCamera(false);
            usePicker();
          }}
        />
      )}
      {focusing !== null && focused && (
        <FocusDialog
          key={focused.path}
          src={thumbs[focused.path] ?? null}
          focus={focused.focus}
          isFirst={focusing === 0}
          onCancel={() => setFocusing(null)}
          onMakeFirst={() => {
            onPhotos([focused, ...photos.filter((_, i) => i !== focusing)]);
            setFocusing(0);
          }}
          onApply={(focus) => {
            onPhotos(photos.map((p, i) => (i !== focusing ? p : focus ? { ...p, focus } : { path: p.path, caption: p.caption })));
            setFocusing(null);
          }}
        />
      )}
    </div>
  );
}
