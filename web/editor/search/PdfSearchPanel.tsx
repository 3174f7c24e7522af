// Finds a text in the open drawing and jumps to its pages. The pages' texts are extracted once,
// on the first query, page by page; a new document drops them and the query.
import { useEffect, useRef, useState } from "react";
import { buildTextIndex, searchTextIndex, totalMatches, type TextIndex } from "../../documents/textSearch";
import type { Dictionary } from "../../text/dictionary";
import styles from "./pdfSearch.module.css";

export interface SearchableDocument {
  pageCount: number;
  getText(pageIndex: number): string;
}

export interface PdfSearchPanelProps {
  document: SearchableDocument | null;
  pageIndex: number;
  onJump(pageIndex: number): void;
  text: Dictionary["pdfSearch"];
}

export function PdfSearchPanel({ document, pageIndex, onJump, text }: PdfSearchPanelProps) {
  const [query, setQuery] = useState("");
  const [index, setIndex] = useState<TextIndex | null>(null);
  const [extracting, setExtracting] = useState(false);
  const shown = useRef(document);

  useEffect(() => {
    shown.current = document;
    setQuery("");
    setIndex(null);
    setExtracting(false);
  }, [document]);

  const wanted = query.trim() !== "";
  useEffect(() => {
    if (!document || !wanted || index || extracting) return;
    setExtracting(true);
    const current = () => shown.current === document;
    buildTextIndex(document, current).then(
      (built) => {
        if (!current()) return;
        setIndex(built ?? []);
        setExtracting(false);
      },
      () => {
        if (!current()) return;
        setIndex([]);
        setExtracting(false);
      },
    );
  }, [document, wanted, index, extracting]);

  const results = index && wanted ? searchTextIndex(index, query) : [];
  let body;
  if (!wanted) body = <p className={styles.note}>{text.empty}</p>;
  else if (!index) body = <p className={styles.note} role="status">{text.searching}</p>;
  else if (index.every((page) => page === "")) body = <p className={styles.note}>{text.noTextLayer}</p>;
  else if (results.length === 0) body = <p className={styles.note}>{text.noResults}</p>;
  else
    body = (
      <>
        <p className={styles.note} role="status">
          {text.summary(totalMatches(results), results.length)}
        </p>
        <ul className={styles.results}>
          {results.map((result) => (
            <li key={result.pageIndex}>
              <button type="button" className={styles.result} aria-current={result.pageIndex === pageIndex || undefined} onClick={() => onJump(result.pageIndex)}>
                <span className={styles.head}>
                  <strong>{text.page(result.pageIndex + 1)}</strong>
                  <span>{text.matches(result.count)}</span>
                </span>
                {result.snippets.map((snippet, i) => (
                  <span key={i} className={styles.snippet}>
                    {snippet.before}
                    <mark>{snippet.match}</mark>
                    {snippet.after}
                  </span>
                ))}
              </button>
            </li>
          ))}
        </ul>
      </>
    );
  return (
    <div className={styles.panel}>
      <input type="search" className={styles.input} aria-label={text.title} placeholder={text.placeholder} value={query} onChange={(event) => setQuery(event.target.value)} />
      {body}
    </div>
  );
}
