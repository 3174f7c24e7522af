// A bare page with the drawing text search over the editor's document opener.
import { buildTextIndex, extractDocumentText, nextTurn, normalizeText, searchTextIndex } from "../../../web/documents/textSearch";
import { pdfiumOpener } from "../../../web/editor/store/pdfiumOpener";

const opener = pdfiumOpener();

/** One plain extraction pass, the page-by-page index with its longest task, and keystroke searches. */
async function timeSearch(base64: string, queries: string[]) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  // Each measurement reads a freshly opened document: a document keeps the texts it has read.
  const open = () => opener.open(bytes.slice().buffer, "text.pdf", "application/pdf");
  const first = await open();
  let start = performance.now();
  const plain = extractDocumentText(first).map(normalizeText);
  const extractMs = performance.now() - start;
  first.close();
  const doc = await open();

  // A task runs from one yield's return to the next yield.
  let longestTaskMs = 0;
  let taskStart = 0;
  const yieldTurn = (next: () => Promise<void>) => () => {
    if (taskStart) longestTaskMs = Math.max(longestTaskMs, performance.now() - taskStart);
    return next().then(() => void (taskStart = performance.now()));
  };
  start = performance.now();
  const index = await buildTextIndex(doc, () => true, yieldTurn(nextTurn));
  const indexMs = performance.now() - start;
  longestTaskMs = Math.max(longestTaskMs, performance.now() - taskStart);

  const time = (run: (query: string) => number) => {
    const began = performance.now();
    let found = 0;
    for (const query of queries) found += run(query);
    return { ms: (performance.now() - began) / queries.length, found };
  };
  const overIndex = time((query) => searchTextIndex(index!, query).length);
  const overIndexOf = time((query) => plain.filter((text) => text.toLowerCase().indexOf(query.toLowerCase()) !== -1).length);
  const pages = doc.pageCount;
  doc.close();
  return { pages, extractMs, indexMs, longestTaskMs, searchMs: overIndex.ms, indexOfMs: overIndexOf.ms, found: [overIndex.found, overIndexOf.found] };
}

(window as unknown as { timeSearch: typeof timeSearch }).timeSearch = timeSearch;
document.title = "ready";
