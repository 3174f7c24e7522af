// The in-app camera: the rear camera's live picture, shots kept as JPEG files until used.
import { useEffect, useRef, useState } from "react";
import { useDictionary } from "../../text";

const SHOT_QUALITY = 0.92;

interface Props {
  onDone: (files: File[]) => void;
  onCancel: () => void;
  /** The camera cannot be used here: the caller falls back to the file picker. */
  onUnavailable: () => void;
}

export function cameraAvailable(): boolean {
  return typeof navigator !== "undefined" && typeof navigator.mediaDevices?.getUserMedia === "function";
}

export function CameraDialog({ onDone, onCancel, onUnavailable }: Props) {
  const t = useDictionary().mobile.survey.camera;
  const video = useRef<HTMLVideoElement>(null);
  const stream = useRef<MediaStream | null>(null);
  const counter = useRef(0);
  const [shots, setShots] = useState<{ file: File; url: string }[]>([]);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    const stop = () => stream.current?.getTracks().forEach((track) => track.stop());
    const start = async () => {
      try {
        const media = await navigator.mediaDevices.getUserMedia({ video: { facingMode: "environment", width: { ideal: 1920 }, height: { ideal: 1080 } }, audio: false });
        if (!live) return media.getTracks().forEach((track) => track.stop());
        stream.current = media;
        if (video.current) {
          video.current.srcObject = media;
          await video.current.play().catch(() => undefined);
        }
      } catch {
        if (live) onUnavailable();
      }
    };
    // A track the system ended while the page was hidden comes back with the page.
    const back = () => {
      if (document.visibilityState !== "visible") return;
      if (stream.current?.getVideoTracks().some((track) => track.readyState === "ended")) {
        stop();
        void start();
      }
    };
    void start();
    document.addEventListener("visibilitychange", back);
    return () => {
      live = false;
      document.removeEventListener("visibilitychange", back);
      stop();
    };
    // Started once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const urls = useRef<string[]>([]);
  useEffect(() => () => urls.current.forEach((url) => URL.revokeObjectURL(url)), []);

  const shoot = () => {
    const v = video.current;
    setFailed(false);
    if (!v || !v.videoWidth) return setFailed(true);
    const canvas = document.createElement("canvas");
    canvas.width = v.videoWidth;
    canvas.height = v.videoHeight;
    canvas.getContext("2d")?.drawImage(v, 0, 0);
    canvas.toBlob(
      (blob) => {
        if (!blob) return setFailed(true);
        counter.current += 1;
        const file = new File([blob], `shot-${counter.current}.jpg`, { type: "image/jpeg" });
        const url = URL.createObjectURL(file);
        urls.current.push(url);
        setShots((list) => [...list, { file, url }]);
      },
      "image/jpeg",
      SHOT_QUALITY,
    );
  };

  return (
    <div role="dialog" aria-label={t.title} className="survey-dialog survey-camera">
      <video ref={video} playsInline muted />
      <button type="button" onClick={shoot}>{t.shutter}</button>
      {failed && <p role="alert">{t.shotFailed}</p>}
      <div className="survey-photos">
        {shots.map((s, i) => (
          <figure key={s.url}>
            <img src={s.url} alt={s.file.name} />
            <button type="button" onClick={() => setShots(shots.filter((_, j) => j !== i))}>{t.drop}</button>
          </figure>
        ))}
      </div>
      <button type="button" onClick={onCancel}>{t.cancel}</button>
      <button type="button" disabled={shots.length === 0} onClick={() => onDone(shots.map((s) => s.file))}>
        {t.done(shots.length)}
      </button>
    </div>
  );
}
