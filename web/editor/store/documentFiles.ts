// The files open in one editor. Pure state with listeners; useDocumentFiles publishes it.
import type { DrawingDocument } from "../../documents/drawingDocument";

export interface OpenFile {
  id: string;
  doc: DrawingDocument;
  pageCount: number;
  fileName: string;
  /** The file's bytes, copied before the document engine saw them. */
  originalBuffer: ArrayBuffer;
}

export type LoadState = { status: "idle" } | { status: "loading" } | { status: "error"; message: string };

export type EditorDocumentState =
  | { status: "idle" }
  | { status: "loading" }
  | { status: "error"; message: string }
  | { status: "ready"; doc: DrawingDocument; pageCount: number; fileName: string; originalBuffer: ArrayBuffer };

export interface DocumentFilesSnapshot {
  state: EditorDocumentState;
  files: readonly OpenFile[];
  activeFileId: string | null;
}

export interface FileToOpen {
  name: string;
  type: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** Opens bytes as a document; one per editor, so the PDF engine is made once and disposed with it. */
export interface DocumentOpener {
  open(bytes: ArrayBuffer, fileName: string, mimeType: string): Promise<DrawingDocument>;
  dispose(): void;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class DocumentFiles {
  private files: OpenFile[] = [];
  private activeFileId: string | null = null;
  private load: LoadState = { status: "idle" };
  private nextId = 0;
  /** Every open takes a ticket; only the newest one may change the state. */
  private latestOpen = 0;
  private current: DocumentFilesSnapshot;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly opener: DocumentOpener) {
    this.current = this.build();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  snapshot = (): DocumentFilesSnapshot => this.current;

  /** Opens a file as the only one: every earlier document is closed once it is open. */
  async loadFile(file: FileToOpen): Promise<void> {
    const opened = await this.open(file);
    if (!opened) return;
    for (const old of this.files) old.doc.close();
    this.files = [opened];
    this.activeFileId = opened.id;
    this.set({ status: "idle" });
  }

  /** Opens a file beside the others and makes it active; its id, or null when it failed. */
  async addFile(file: FileToOpen): Promise<string | null> {
    const opened = await this.open(file);
    if (!opened) return null;
    this.files = [...this.files, opened];
    this.activeFileId = opened.id;
    this.set({ status: "idle" });
    return opened.id;
  }

  setActiveFile(id: string): void {
    if (!this.files.some((f) => f.id === id) || this.activeFileId === id) return;
    this.activeFileId = id;
    this.publish();
  }

  removeFile(id: string): void {
    const file = this.files.find((f) => f.id === id);
    if (!file) return;
    file.doc.close();
    this.files = this.files.filter((f) => f !== file);
    if (this.activeFileId === id) this.activeFileId = this.files[0]?.id ?? null;
    this.publish();
  }

  /** The editor is going: every document and the engine go with it; opens still running are dropped. */
  dispose(): void {
    this.latestOpen++;
    for (const file of this.files) file.doc.close();
    this.files = [];
    this.activeFileId = null;
    this.opener.dispose();
    this.set({ status: "idle" });
  }

  private async open(file: FileToOpen): Promise<OpenFile | null> {
    const ticket = ++this.latestOpen;
    this.set({ status: "loading" });
    let doc: DrawingDocument | null = null;
    try {
      const bytes = await file.arrayBuffer();
      const originalBuffer = bytes.slice(0);
      doc = await this.opener.open(bytes, file.name, file.type);
      if (ticket !== this.latestOpen) {
        doc.close();
        return null;
      }
      return { id: `f${this.nextId++}`, doc, pageCount: doc.pageCount, fileName: file.name, originalBuffer };
    } catch (error) {
      if (ticket === this.latestOpen) this.set({ status: "error", message: messageOf(error) });
      else doc?.close();
      return null;
    }
  }

  private set(load: LoadState): void {
    this.load = load;
    this.publish();
  }

  private build(): DocumentFilesSnapshot {
    const active = this.files.find((f) => f.id === this.activeFileId);
    let state: EditorDocumentState;
    if (this.load.status !== "idle") state = this.load;
    else if (active) {
      state = { status: "ready", doc: active.doc, pageCount: active.pageCount, fileName: active.fileName, originalBuffer: active.originalBuffer };
    } else state = { status: "idle" };
    return { state, files: this.files, activeFileId: this.activeFileId };
  }

  private publish(): void {
    this.current = this.build();
    for (const listener of [...this.listeners]) listener();
  }
}
