export interface Snippet {
  before: string;
  match: string;
  after: string;
}

export interface PageSearchResult {
  pageIndex: number;
  count: number;
  snippets: Snippet[];
}

export interface SearchOptions {
  caseInsensitive?: boolean;
  context?: number;
  maxSnippets?: number;
}

const ELLIPSIS = "\u2026";

export function normalizeText(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

export function findMatches(haystack: string, needle: string, caseInsensitive = true): number[] {
  if (needle.length === 0) return [];
  const text = caseInsensitive ? haystack.toLowerCase() : haystack;
  const query = caseInsensitive ? needle.toLowerCase() : needle;
  const positions: number[] = [];
  for (let at = text.indexOf(query); at !== -1; at = text.indexOf(query, at + query.length)) positions.push(at);
  return positions;
}

export function buildSnippet(text: string, start: number, length: number, context = 32): Snippet {
  const from = Math.max(0, start - context);
  const to = Math.min(text.length, start + length + context);
  return {
    before: (from > 0 ? ELLIPSIS : "") + text.slice(from, start),
    match: text.slice(start, start + length),
    after: text.slice(start + length, to) + (to < text.length ? ELLIPSIS : ""),
  };
}

export function searchPageText(
  pageIndex: number,
  pageText: string,
  query: string,
  options: SearchOptions = {},
): PageSearchResult | null {
  return searchNormalizedPage(pageIndex, normalizeText(pageText), query, options);
}

function searchNormalizedPage(pageIndex: number, text: string, query: string, options: SearchOptions): PageSearchResult | null {
  const needle = query.trim();
  if (needle.length === 0) return null;
  const positions = findMatches(text, needle, options.caseInsensitive ?? true);
  if (positions.length === 0) return null;
  const context = options.context ?? 32;
  return {
    pageIndex,
    count: positions.length,
    snippets: positions.slice(0, options.maxSnippets ?? 3).map((at) => buildSnippet(text, at, needle.length, context)),
  };
}

export function searchPages(pageTexts: readonly string[], query: string, options: SearchOptions = {}): PageSearchResult[] {
  const results: PageSearchResult[] = [];
  pageTexts.forEach((text, index) => {
    const result = searchPageText(index, text, query, options);
    if (result) results.push(result);
  });
  return results;
}

/** Page texts normalised once, searched on every keystroke. */
export type TextIndex = readonly string[];

export function searchTextIndex(index: TextIndex, query: string, options: SearchOptions = {}): PageSearchResult[] {
  return index.flatMap((text, pageIndex) => searchNormalizedPage(pageIndex, text, query, options) ?? []);
}

/**
 * Gives the event loop a turn: input and painting run before the next page is read. A message,
 * not a zero timeout, which browsers stretch to 4 ms once timeouts nest.
 */
export function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * Extracts and normalises one page per turn of the event loop, so the page stays responsive;
 * null once `current` says the document was replaced. A page that fails gives an empty text.
 */
export async function buildTextIndex(
  document: { pageCount: number; getText(pageIndex: number): string },
  current: () => boolean,
  turn: () => Promise<void> = nextTurn,
): Promise<TextIndex | null> {
  const texts: string[] = [];
  for (let i = 0; i < document.pageCount; i++) {
    await turn();
    if (!current()) return null;
    let text = "";
    try {
      text = document.getText(i);
    } catch {
      // an unreadable page searches as empty
    }
    texts.push(normalizeText(text));
  }
  return current() ? texts : null;
}

export function totalMatches(results: readonly PageSearchResult[]): number {
  return results.reduce((sum, result) => sum + result.count, 0);
}

export function extractDocumentText(document: { pageCount: number; getText(pageIndex: number): string }): string[] {
  const texts: string[] = [];
  for (let i = 0; i < document.pageCount; i++) {
    try {
      texts.push(document.getText(i));
    } catch {
      texts.push("");
    }
  }
  return texts;
}
