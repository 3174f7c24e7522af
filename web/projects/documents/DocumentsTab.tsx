// The project's current documents with download, and the upload form for those who may.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { downloadBlob } from "../../core/download";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { EmptyState, Field, ShellInput } from "../../core/ui/shell/ShellForm";
import { LoadingView } from "../../core/ui/shell/BrandMark";
import { useDictionary } from "../../text/lang";
import { FormDialog } from "../FormDialog";
import type { ProjectTabContext } from "../page/tab-context";
import {
  DOCUMENT_ACCEPT, documentSize, downloadProjectDocument, fileExtension, isDocumentType, listProjectDocuments,
  uploadProjectDocument, type ProjectDocument,
} from "./documents-service";

function UploadForm({ projectId, onClose, onDone }: { projectId: string; onClose: () => void; onDone: () => void }) {
  const text = useDictionary().documents;
  const [file, setFile] = useState<File | null>(null);
  const [title, setTitle] = useState("");
  const [kind, setKind] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const pick = (picked: File | undefined) => {
    if (!picked) return;
    const ext = fileExtension(picked.name);
    if (!isDocumentType(ext)) {
      setFile(null);
      return setError(text.unsupportedType(ext || picked.name));
    }
    setError("");
    setFile(picked);
    setTitle(picked.name.replace(/\.[^.]+$/, ""));
  };
  const upload = async () => {
    if (!file) return;
    setBusy(true);
    try {
      await uploadProjectDocument(supabase, projectId, file, { title: title.trim() || file.name, kind: kind.trim() || null });
      onDone();
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || text.uploadErr);
    } finally {
      setBusy(false);
    }
  };
  return (
    <FormDialog open title={text.formTitle} submitLabel={busy ? text.uploading : text.newBtn} cancelLabel={text.cancel} canSubmit={file !== null} busy={busy} error={error} onClose={onClose} onSubmit={() => void upload()}>
      <Field label={text.fFile} hint={text.fFileHint}>
        <input type="file" accept={DOCUMENT_ACCEPT} aria-label={text.fFilePick} onChange={(e) => pick(e.target.files?.[0])} />
      </Field>
      <Field label={text.fTitle}>
        <ShellInput aria-label={text.fTitle} placeholder={text.fTitlePh} value={title} onChange={(e) => setTitle(e.target.value)} />
      </Field>
      <Field label={text.fKind}>
        <ShellInput aria-label={text.fKind} list="pj-doc-kinds" placeholder={text.fKindPh} value={kind} onChange={(e) => setKind(e.target.value)} />
        <datalist id="pj-doc-kinds">
          {text.kindSuggestions.map((k) => (
            <option key={k} value={k} />
          ))}
        </datalist>
      </Field>
    </FormDialog>
  );
}

export function DocumentsTab(ctx: ProjectTabContext) {
  const text = useDictionary().documents;
  const { project } = ctx;
  const [docs, setDocs] = useState<ProjectDocument[] | null>(null);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [uploading, setUploading] = useState(false);
  const generation = useRef(0);
  const load = useCallback(async () => {
    const mine = ++generation.current;
    setError("");
    try {
      const rows = await listProjectDocuments(supabase, project.id);
      if (mine === generation.current) setDocs(rows);
    } catch (failure) {
      if (mine === generation.current) setError(failure instanceof Error ? failure.message : String(failure));
    }
  }, [project.id]);
  useEffect(() => void load(), [load]);
  const canUpload = hasProjectPermission(project.myRole, "uploadDocuments");
  const download = async (doc: ProjectDocument) => {
    try {
      downloadBlob(await downloadProjectDocument(supabase, doc), doc.file_name);
    } catch {
      setError(text.downloadErr);
    }
  };
  const newButton = canUpload && (
    <ShellButton variant="primary" icon="plus" onClick={() => setUploading(true)}>
      {docs?.length ? text.newBtn : text.emptyCta}
    </ShellButton>
  );
  return (
    <div className="pj-section">
      <div className="pj-toolbar">
        <div>
          <h2 className="pj-section__head">
            {text.title} {docs && <span className="pj-section__count">{text.count(docs.length)}</span>}
          </h2>
          <p className="pj-aside">{text.sub}</p>
        </div>
        <span className="dv-grow" />
        {canUpload ? docs?.length ? newButton : null : <span className="pj-aside">{text.noWrite}</span>}
      </div>
      {notice && (
        <p className="pj-aside" role="status">
          {notice}
        </p>
      )}
      {error ? (
        <p className="pj-form__error" role="alert">
          {error}
        </p>
      ) : docs === null ? (
        <LoadingView />
      ) : docs.length === 0 ? (
        <EmptyState icon="folder" title={text.empty} action={newButton || undefined} />
      ) : (
        <div className="pj-rows">
          {docs.map((doc) => (
            <div key={doc.id} className="pj-row">
              <div className="pj-row__main">
                <span className="pj-row__title">{doc.title}</span>
                <span className="pj-row__sub">
                  {doc.kind || text.kindUnclassified} · {doc.file_type.toUpperCase()} · {documentSize(doc.file_size)} · {doc.created_at.slice(0, 10)}
                </span>
              </div>
              <ShellButton size="sm" icon="save" onClick={() => void download(doc)}>
                {doc.file_name}
              </ShellButton>
            </div>
          ))}
        </div>
      )}
      {uploading && (
        <UploadForm
          projectId={project.id}
          onClose={() => setUploading(false)}
          onDone={() => {
            setUploading(false);
            setNotice(text.uploadOk);
            void load();
          }}
        />
      )}
    </div>
  );
}
