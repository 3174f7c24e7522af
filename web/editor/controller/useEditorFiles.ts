// The open files of one editor and the document state of the active one.
import { useCallback, useEffect, useRef, useState } from "react";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { loadEngineModule } from "../../documents/loadEngine";
import type { PDFiumEngine } from "../../documents/pdfDocument";
import type { EditorFile } from "../contract";

export interface OpenFile {
  id: string;
  doc: DrawingDocument;
  pageCount: number;
  fileName: string;
  /** A copy of the bytes taken before the document engine saw them. */
  originalBuffer: Uint8Array;
}

export type DocumentState =
  | { status: "idle" }
  | { status: "loading" }
  | { status: "error"; message: string }
  | { status: "ready"; file: OpenFile };

const message = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export function useEditorFiles() {
  const [files, setFiles] = useState<OpenFile[]>([]);
  const [activeFileId, setActiveFileId] = useState<string | null>(null);
  const [load, setLoad] = useState<{ status: "idle" } | { status: "loading" } | { status: "error"; message: string }>({ status: "idle" });
  const counter = useRef(0);
  const engine = useRef<Promise<PDFiumEngine> | null>(null);
  const filesRef = useRef(files);
  filesRef.current = files;

  const pdfEngine = useCallback(() => {
    engine.current ??= loadEngineModule().then((m) => m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL }));
    engine.current.catch(() => (engine.current = null));
    return engine.current;
  }, []);

  useEffect(
    () => () => {
      for (const file of filesRef.current) file.doc.close();
      void engine.current?.then((e) => e.dispose(), () => {});
    },
    [],
  );

  const open = useCallback(
    async (file: EditorFile): Promise<OpenFile> => {
      const originalBuffer = file.bytes.slice();
      const { openDocument } = await loadEngineModule();
      const doc = await openDocument(pdfEngine, file.bytes.slice(), file.name, file.type);
      return { id: `f${counter.current++}`, doc, pageCount: doc.pageCount, fileName: file.name, originalBuffer };
    },
    [pdfEngine],
  );

  /** Replaces every open file; a failure keeps the earlier files. */
  const loadFile = useCallback(
    async (file: EditorFile): Promise<void> => {
      setLoad({ status: "loading" });
      try {
        const opened = await open(file);
        for (const earlier of filesRef.current) earlier.doc.close();
        setFiles([opened]);
        setActiveFileId(opened.id);
        setLoad({ status: "idle" });
      } catch (error) {
        setLoad({ status: "error", message: message(error) });
      }
    },
    [open],
  );

  const addFile = useCallback(
    async (file: EditorFile): Promise<string | undefined> => {
      setLoad({ status: "loading" });
      try {
        const opened = await open(file);
        setFiles((current) => [...current, opened]);
        setActiveFileId(opened.id);
        setLoad({ status: "idle" });
        return opened.id;
      } catch (error) {
        setLoad({ status: "error", message: message(error) });
        return undefined;
      }
    },
    [open],
  );

  const active = files.find((f) => f.id === activeFileId);
  const state: DocumentState = load.status !== "idle" ? load : active ? { status: "ready", file: active } : { status: "idle" };
  return { state, files, activeFileId, loadFile, addFile, setActiveFile: setActiveFileId };
}
