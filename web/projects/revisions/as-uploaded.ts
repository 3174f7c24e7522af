// A compared page is the drawing as uploaded: the markups our bakes drew into a stored PDF
// are notes on the drawing, not a change of it.
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { DocumentOpener } from "../../editor/store/documentFiles";
import { unbakedDrawing } from "../../markups/pdf/bakeRecord";

const PDF = "application/pdf";

async function withoutBake(bytes: ArrayBuffer | Uint8Array): Promise<ArrayBuffer | null> {
  const drawing = await unbakedDrawing(new Uint8Array(bytes));
  return drawing && (drawing.buffer.slice(drawing.byteOffset, drawing.byteOffset + drawing.byteLength) as ArrayBuffer);
}

/** Opens a stored PDF as uploaded. */
export async function openAsUploaded(opener: DocumentOpener, bytes: ArrayBuffer, fileName: string): Promise<DrawingDocument> {
  return opener.open((await withoutBake(bytes)) ?? bytes, fileName, PDF);
}

export interface EditorFileBytes {
  id: string;
  doc: DrawingDocument;
  /** The file's bytes as opened; without them the editor's document is compared as it is. */
  originalBuffer?: ArrayBuffer | Uint8Array;
}

/** The editor's open files as uploaded, each opened once; a file without a bake is its own document. */
export function asUploadedFiles(opener: DocumentOpener) {
  const opened = new Map<string, Promise<DrawingDocument | null>>();
  return {
    async documentOf(file: EditorFileBytes): Promise<DrawingDocument> {
      if (!file.originalBuffer) return file.doc;
      let entry = opened.get(file.id);
      if (!entry) {
        entry = withoutBake(file.originalBuffer).then((bytes) => (bytes ? opener.open(bytes, file.id, PDF) : null));
        entry.catch(() => opened.delete(file.id));
        opened.set(file.id, entry);
      }
      return (await entry) ?? file.doc;
    },
    close(closeDoc: (doc: DrawingDocument) => void): void {
      for (const entry of opened.values()) void entry.then((doc) => doc && closeDoc(doc), () => undefined);
      opened.clear();
    },
  };
}
