const SUFFIX = "_marked";

/**
 * The file name of a document's marked-up copy: its base name with "_marked.pdf".
 * A copy that is already marked keeps its name, so saving it again does not grow it.
 */
export function markedPdfName(documentName: string): string {
  const file = documentName.split(/[\\/]/).pop() ?? "";
  const dot = file.lastIndexOf(".");
  const base = (dot > 0 ? file.slice(0, dot) : file) || "drawing";
  return `${base.endsWith(SUFFIX) ? base : base + SUFFIX}.pdf`;
}
