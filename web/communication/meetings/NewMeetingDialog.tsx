// Writing new minutes: title, date (the reader's today), type, attendees, private readers and
// the minutes, typed or loaded from a document.
import { useId, useState } from "react";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import { ShellFilePicker } from "../../core/ui/shell/ShellPickers";
import type { ProjectView } from "../../projects/service";
import { DICTIONARIES } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import { errorText } from "../../workflows/status";
import { importMinutes } from "./minutes-import";
import { MINUTES_LIMIT, todayLocal } from "./rules";
import { createMeeting, type Meeting } from "./service";

const REFUSAL = { unsupported: "importUnsupported", empty: "importEmpty", pdfNoText: "importPdfNoText", staleChunk: "importStaleChunk" } as const;

interface NewMeetingDialogProps {
  project: ProjectView;
  meId: string;
  lang: Lang;
  onClose: () => void;
  onCreated: (meeting: Meeting) => void;
}

export function NewMeetingDialog({ project, meId, lang, onClose, onCreated }: NewMeetingDialogProps) {
  const text = DICTIONARIES[lang].meeting;
  const formId = useId();
  const toast = useToast();
  const [title, setTitle] = useState("");
  const [heldAt, setHeldAt] = useState(todayLocal());
  const [meetingType, setMeetingType] = useState("");
  const [attendees, setAttendees] = useState("");
  const [restricted, setRestricted] = useState(false);
  const [readers, setReaders] = useState<string[]>([]);
  const [body, setBody] = useState("");
  const [notice, setNotice] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const others = project.members.filter((m) => m.status === "active" && m.id !== meId);

  const load = async (file: File | undefined) => {
    if (!file) return;
    setNotice(text.importing);
    const loaded = await importMinutes(file);
    if (loaded.kind !== "text") return setNotice(text[REFUSAL[loaded.kind]]);
    setNotice("");
    setBody(loaded.text);
    if (!title.trim()) setTitle(loaded.title);
    if (loaded.truncated) setNotice(text.importTruncated(MINUTES_LIMIT));
  };
  const save = async () => {
    if (!title.trim() || !body.trim() || busy) return;
    setBusy(true);
    setError("");
    try {
      const meeting = await createMeeting({
        projectId: project.id, title, heldAt, meetingType, attendees, body,
        ...(restricted ? { visibility: "restricted" as const, accessUserIds: readers } : {}),
      });
      toast.success(text.createdOk);
      onCreated(meeting);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <ShellDialog
      wide
      title={text.formTitle}
      onClose={() => !busy && onClose()}
      footer={
        <>
          <ShellButton variant="ghost" disabled={busy} onClick={onClose}>{text.cancel}</ShellButton>
          <ShellButton variant="primary" type="submit" form={formId} disabled={busy || !title.trim() || !body.trim()}>{text.create}</ShellButton>
        </>
      }
    >
      <form id={formId} className="mt-form" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <label>{text.fTitle}<input required value={title} placeholder={text.fTitlePh} maxLength={200} onChange={(e) => setTitle(e.target.value)} /></label>
        <div className="mt-form__row">
          <label>{text.fDate}<input type="date" required value={heldAt} onChange={(e) => setHeldAt(e.target.value)} /></label>
          <label>{text.fType}<input value={meetingType} placeholder={text.fTypePh} maxLength={100} onChange={(e) => setMeetingType(e.target.value)} /></label>
        </div>
        <label>{text.fAttendees}<input value={attendees} placeholder={text.fAttendeesPh} onChange={(e) => setAttendees(e.target.value)} /></label>
        <label className="mt-check">
          <input type="checkbox" checked={restricted} onChange={(e) => setRestricted(e.target.checked)} />
          {text.fPrivate}
        </label>
        {restricted && (
          <fieldset className="mt-readers">
            <legend className="rec-muted">{text.fPrivateHint}</legend>
            {others.map((m) => (
              <label key={m.id} className="mt-check">
                <input type="checkbox" checked={readers.includes(m.id)}
                  onChange={(e) => setReaders((ids) => (e.target.checked ? [...ids, m.id] : ids.filter((id) => id !== m.id)))} />
                {m.name}
              </label>
            ))}
          </fieldset>
        )}
        <label>
          {text.fBody}
          <textarea required rows={10} value={body} placeholder={text.fBodyPh} maxLength={MINUTES_LIMIT} onChange={(e) => setBody(e.target.value)} />
        </label>
        <div className="mt-import">
          <span>{text.fBodyImport}</span>
          <ShellFilePicker accept=".txt,.docx,.pdf,.hwp,.hwpx" aria-label={text.fBodyImport} disabled={busy} onFiles={([file]) => void load(file)} />
        </div>
        {notice && <p className="rec-note" role="status">{notice}</p>}
      </form>
    </ShellDialog>
  );
}
