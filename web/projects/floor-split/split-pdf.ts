// Cuts a PDF into one single-page PDF per page.
import { PDFDocument } from "pdf-lib";

export async function splitPdfPages(bytes: Uint8Array | ArrayBuffer): Promise<Uint8Array[]> {
  const source = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  // pdf-lib would copy an encrypted file's still-encrypted streams into unreadable pages.
  if (source.isEncrypted) throw new Error("encrypted pdf");
  const count = source.getPageCount();
  if (!Number.isInteger(count) || count < 1) throw new Error("pdf has no pages");
  const pages: Uint8Array[] = [];
  for (let i = 0; i < count; i++) {
    try {
      const single = await PDFDocument.create({ updateMetadata: false });
      const [page] = await single.copyPages(source, [i]);
      single.addPage(page);
      pages.push(await single.save());
    } catch {
      throw new Error(`could not copy page ${i + 1}`);
    }
  }
  return pages;
}
