// Picking drawings for upload: files, set, mode, version set and the carry-forward preview.
import { useEffect, useRef, useState, type DragEvent } from "react";
import { Field, ShellInput, ShellSelect } from "../../core/ui/shell/ShellForm";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { UNSORTED_SET, type ProjectView, type VersionSetRow } from "../service";
import { FormDialog } from "../FormDialog";
import type { CarryPreview, ProjectTabContext, UploadOptions } from "../page/tab-context";
import { setLabel, sheetTexts } from "./sheet-texts";
import { admitFiles, sizeInKb, UPLOAD_ACCEPT } from "./upload-admission";
import { useDictionary } from "../../text/lang";

export interface UploadDialogProps {
  ctx: ProjectTabContext;
  project: ProjectView;
  versionSets: readonly VersionSetRow[];
  onVersionSetCreated: (row: VersionSetRow) => void;
  onClose: () => void;
}

type Mode = "newDrawing" | "matchExisting";

export function UploadDialog({ ctx, project, versionSets, onVersionSetCreated, onClose }: UploadDialogProps) {
  const { t, lang } = ctx;
  const text = sheetTexts(lang);
  const v = useDictionary().version;
  const [files, setFiles] = useState<File[]>([]);
  const [setName, setSetName] = useState(project.sets[0] ?? UNSORTED_SET);
  const [mode, setMode] = useState<Mode>("newDrawing");
  const [versionSetId, setVersionSetId] = useState<string>("");
  const [newSet, setNewSet] = useState<{ name: string; date: string } | null>(null);
  const [carry, setCarry] = useState(true);
  const [preview, setPreview] = useState<CarryPreview | "checking" | null>(null);
  const [over, setOver] = useState(false);
  const picker = useRef<HTMLInputElement>(null);

  const previewCarry = useRef(ctx.onPreviewCarry);
  previewCarry.current = ctx.onPreviewCarry;
  const first = files[0];
  const wantsPreview = mode === "matchExisting" && carry && first !== undefined;
  useEffect(() => {
    if (!wantsPreview || !first) {
      setPreview(null);
      return;
    }
    let live = true;
    setPreview("checking");
    previewCarry.current(first, true).then(
      (answer) => live && setPreview(answer),
      () => live && setPreview({ count: -1, readFail: true }),
    );
    return () => {
      live = false;
    };
  }, [wantsPreview, first]);

  const add = (incoming: FileList | null) => incoming && setFiles((listed) => admitFiles(listed, [...incoming]));
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    add(event.dataTransfer.files);
  };
  const readFail = mode === "matchExisting" && carry && preview !== null && preview !== "checking" && preview.readFail === true;
  const submit = () => {
    const options: UploadOptions = { matchExisting: mode === "matchExisting", carryForward: carry, versionSetId: versionSetId || null };
    onClose();
    void ctx.onUpload(project.id, files, setName, options);
  };
  const createSet = async () => {
    if (!newSet || !newSet.name.trim()) return;
    const row = await ctx.onCreateVersionSet(newSet.name.trim(), newSet.date || null);
    if (row) {
      onVersionSetCreated(row);
      setVersionSetId(row.id);
    }
    setNewSet(null);
  };
  const sets = project.sets.length > 0 ? project.sets : [UNSORTED_SET];

  return (
    <FormDialog open wide title={t("pj_upload_t")} submitLabel={t("pj_upload_btn")} cancelLabel={t("d_cancel")} canSubmit={files.length > 0 && !readFail} onClose={onClose} onSubmit={submit}>
      <div
        className={over ? "pj-drop pj-drop--over" : "pj-drop"}
        role="button"
        tabIndex={0}
        onClick={() => picker.current?.click()}
        onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && (e.preventDefault(), picker.current?.click())}
        onDragOver={(e) => (e.preventDefault(), setOver(true))}
        onDragLeave={() => setOver(false)}
        onDrop={onDrop}
      >
        <span>{t("pj_upload_drop")}</span>
        <span className="pj-form__note">{t("pj_upload_note")}</span>
        <input ref={picker} type="file" multiple hidden accept={UPLOAD_ACCEPT} data-testid="upload-input" onChange={(e) => (add(e.target.files), (e.target.value = ""))} />
      </div>
      {files.length > 0 && (
        <ul className="pj-filelist">
          {files.map((file) => (
            <li key={`${file.name}:${file.size}`}>
              <span>{file.name}</span>
              <span className="pj-filelist__size">{sizeInKb(file.size)}</span>
              <ShellIconButton name="close" size={14} tip={text.remove} onClick={() => setFiles((list) => list.filter((f) => f !== file))} />
            </li>
          ))}
        </ul>
      )}
      <Field label={t("pj_upload_set")}>
        <ShellSelect value={setName} onChange={setSetName} label={t("pj_upload_set")} options={sets.map((s) => ({ value: s, label: setLabel(s, t) }))} />
      </Field>
      <Field label={text.uploadMode}>
        <div className="pj-chips" role="radiogroup" aria-label={text.uploadMode}>
          {(["newDrawing", "matchExisting"] as const).map((m) => (
            <button key={m} type="button" role="radio" aria-checked={mode === m} aria-pressed={mode === m} className="pj-chip" onClick={() => setMode(m)}>
              {v[m]}
            </button>
          ))}
        </div>
      </Field>
      <Field label={v.vsFilter}>
        <div className="pj-toolbar">
          <ShellSelect
            value={versionSetId}
            onChange={setVersionSetId}
            label={v.vsFilter}
            options={[{ value: "", label: text.none }, ...versionSets.map((s) => ({ value: s.id, label: s.issue_date ? `${s.name} · ${s.issue_date}` : s.name }))]}
          />
          {newSet ? (
            <>
              <ShellInput aria-label={v.vsFilter} value={newSet.name} onChange={(e) => setNewSet({ ...newSet, name: e.target.value })} />
              <ShellInput aria-label={v.vsIssueDate} type="date" value={newSet.date} onChange={(e) => setNewSet({ ...newSet, date: e.target.value })} />
              <ShellButton size="sm" onClick={() => void createSet()}>
                {t("d_create")}
              </ShellButton>
            </>
          ) : (
            <ShellButton size="sm" variant="ghost" icon="plus" onClick={() => setNewSet({ name: "", date: "" })}>
              {text.newVersionSet}
            </ShellButton>
          )}
        </div>
      </Field>
      {mode === "matchExisting" && (
        <label className="pj-toolbar">
          <input type="checkbox" checked={carry} onChange={(e) => setCarry(e.target.checked)} />
          {v.carryToggle}
        </label>
      )}
      {wantsPreview && preview !== null && (
        <p className="pj-form__note" role="status">
          {preview === "checking"
            ? text.checking
            : preview.readFail
              ? v.carryReadFail
              : v.carryPreview(preview.count) +
                (preview.flag === "size-mismatch" ? ` · ${v.scaleMismatchWarn}` : preview.flag === "rotation-mismatch" ? ` · ${v.rotationMismatchWarn}` : "")}
        </p>
      )}
    </FormDialog>
  );
}
