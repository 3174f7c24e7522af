// Marking the damage on a photo: a focus ring set by tapping or dragging and sized in steps.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { normalizePhotoFocus, PHOTO_FOCUS_RADIUS, type PhotoFocus } from "../../markups/photoFocus";
import { useDictionary } from "../../text";

const SIZE_STEP = 0.02;

interface Props {
  src: string | null;
  focus: PhotoFocus | undefined;
  isFirst: boolean;
  onApply: (focus: PhotoFocus | undefined) => void;
  onMakeFirst: () => void;
  onCancel: () => void;
}

export function FocusDialog({ src, focus, isFirst, onApply, onMakeFirst, onCancel }: Props) {
  const t = useDictionary().mobile.survey;
  const [ring, setRing] = useState<PhotoFocus | null>(focus ?? null);
  const dragging = useRef(false);
  // The ring's radius is a fraction of the shorter side; the box is as wide as the photo.
  const [shortOfWidth, setShortOfWidth] = useState(1);
  const r = ring?.r ?? PHOTO_FOCUS_RADIUS.default;
  const place = (e: ReactPointerEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    setRing(normalizePhotoFocus({ x: (e.clientX - box.left) / box.width, y: (e.clientY - box.top) / box.height, r }));
  };
  const resize = (delta: number) => ring && setRing(normalizePhotoFocus({ ...ring, r: Math.round((ring.r + delta) * 100) / 100 }));
  return (
    <div role="dialog" aria-label={t.focus.title} className="survey-dialog survey-focus">
      <h3>{t.focus.title}</h3>
      <p>{t.focus.hint}</p>
      <div
        className="survey-focus-photo"
        data-testid="survey-focus-photo"
        onPointerDown={(e) => {
          dragging.current = true;
          place(e);
        }}
        onPointerMove={(e) => dragging.current && place(e)}
        onPointerUp={() => (dragging.current = false)}
      >
        {src ? (
          <img src={src} alt={t.photoRep.is} draggable={false} onLoad={(e) => setShortOfWidth(Math.min(1, e.currentTarget.naturalHeight / (e.currentTarget.naturalWidth || 1)))} />
        ) : (
          <p>{t.focus.loading}</p>
        )}
        {ring && (
          <span
            className="survey-focus-ring"
            style={{ left: `${ring.x * 100}%`, top: `${ring.y * 100}%`, width: `${2 * ring.r * shortOfWidth * 100}%`, aspectRatio: "1" }}
          />
        )}
      </div>
      <label>
        {t.focus.size}
        <button type="button" aria-label={`${t.focus.size} −`} disabled={!ring || r <= PHOTO_FOCUS_RADIUS.min} onClick={() => resize(-SIZE_STEP)}>−</button>
        <output>{Math.round(r * 100)}%</output>
        <button type="button" aria-label={`${t.focus.size} +`} disabled={!ring || r >= PHOTO_FOCUS_RADIUS.max} onClick={() => resize(SIZE_STEP)}>+</button>
      </label>
      {!isFirst && (
        <button type="button" onClick={onMakeFirst}>
          {t.photoRep.make}
        </button>
      )}
      <button type="button" onClick={() => setRing(null)}>{t.focus.none}</button>
      <button type="button" onClick={onCancel}>{t.focus.cancel}</button>
      <button type="button" onClick={() => onApply(ring ?? undefined)}>{t.focus.apply}</button>
    </div>
  );
}
