import { PDFDocument } from "pdf-lib";

export class EncryptedPdfError extends Error {
  constructor() {
    super("The PDF is encrypted; markups cannot be saved into it. Save an unprotected copy of the drawing first.");
    this.name = "EncryptedPdfError";
  }
}

/** Loads a PDF for reading or rewriting; an encrypted one is refused with `EncryptedPdfError`. */
export async function loadPdf(bytes: Uint8Array): Promise<PDFDocument> {
  // Loaded past the writer's own guard only to say clearly why it is refused:
  // its strings and streams cannot be read or rewritten without the key.
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  if (doc.isEncrypted) throw new EncryptedPdfError();
  return doc;
}
