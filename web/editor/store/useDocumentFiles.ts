import { useEffect, useState, useSyncExternalStore } from "react";
import { DocumentFiles, type DocumentFilesSnapshot, type FileToOpen } from "./documentFiles";
import { pdfiumOpener } from "./pdfiumOpener";

export interface DocumentFilesView {
  state: DocumentFilesSnapshot["state"];
  /** With the bytes each was opened from, for work that reads the file itself (the version compare). */
  files: { id: string; fileName: string; pageCount: number; doc: DocumentFilesSnapshot["files"][number]["doc"]; originalBuffer: ArrayBuffer }[];
  activeFileId: string | null;
  loadFile(file: FileToOpen): Promise<void>;
  addFile(file: FileToOpen): Promise<string | null>;
  setActiveFile(id: string): void;
  removeFile(id: string): void;
}

export function useDocumentFiles(): DocumentFilesView {
  const [files] = useState(() => new DocumentFiles(pdfiumOpener()));
  useEffect(() => () => files.dispose(), [files]);
  const snapshot = useSyncExternalStore(files.subscribe, files.snapshot);
  return {
    state: snapshot.state,
    files: snapshot.files.map(({ id, fileName, pageCount, doc, originalBuffer }) => ({ id, fileName, pageCount, doc, originalBuffer })),
    activeFileId: snapshot.activeFileId,
    loadFile: (file) => files.loadFile(file),
    addFile: (file) => files.addFile(file),
    setActiveFile: (id) => files.setActiveFile(id),
    removeFile: (id) => files.removeFile(id),
  };
}
