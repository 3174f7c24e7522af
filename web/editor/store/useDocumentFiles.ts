import { useEffect, useState, useSyncExternalStore } from "react";
import { DocumentFiles, type DocumentFilesSnapshot, type FileToOpen } from "./documentFiles";
import { pdfiumOpener } from "./pdfiumOpener";

export interface DocumentFilesView {
  state: DocumentFilesSnapshot["state"];
  files: { id: string; fileName: string; pageCount: number; doc: DocumentFilesSnapshot["files"][number]["doc"] }[];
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
    files: snapshot.files.map(({ id, fileName, pageCount, doc }) => ({ id, fileName, pageCount, doc })),
    activeFileId: snapshot.activeFileId,
    loadFile: (file) => files.loadFile(file),
    addFile: (file) => files.addFile(file),
    setActiveFile: (id) => files.setActiveFile(id),
    removeFile: (id) => files.removeFile(id),
  };
}
