// Page counts of uploaded and downloaded PDFs, read without decrypting or touching metadata.
import { PDFDocument } from "pdf-lib";

/** The page count, or null for an unreadable file or one without pages. */
export async function countPdfPages(bytes: Uint8Array): Promise<number | null> {
  try {
    const doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
    const count = doc.getPageCount();
    return count >= 1 ? count : null;
  } catch {
    return null;
  }
}
