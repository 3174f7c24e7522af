// The pane's rendered pages: each page's SVG turned into an image URL when it comes near the
// view (with its neighbours), the first two at once, at most ten kept.
import { useCallback, useEffect, useRef, useState } from "react";
import type { HwpDocument } from "../../documents/hwp/hwpBridge";
import { carriesScript, DEFAULT_PAGE, svgPageSize } from "./highlights";

export const KEPT_PAGES = 10;
const NEAR_VIEW = "600px";
const FIRST_PAGES = 2;
const WITHOUT_OBSERVER = 3;

export interface PageImages {
  images: ReadonlyMap<number, string>;
  size: { width: number; height: number };
  /** Draws the page again after an edit; null leaves everything as it is. */
  refresh: (page: number | null) => void;
  register: (page: number) => (element: HTMLElement | null) => void;
  element: (page: number) => HTMLElement | undefined;
}

export function usePageImages(doc: HwpDocument | null): PageImages {
  const [images, setImages] = useState<ReadonlyMap<number, string>>(new Map());
  const [size, setSize] = useState<{ width: number; height: number }>({ ...DEFAULT_PAGE });
  const urls = useRef(new Map<number, string>());
  const elements = useRef(new Map<number, HTMLElement>());
  const observer = useRef<IntersectionObserver | null>(null);

  const render = useCallback(
    (wanted: readonly number[], again = false) => {
      if (!doc) return;
      let changed = false;
      for (const page of wanted) {
        if (page < 0 || page >= doc.pageCount || (urls.current.has(page) && !again)) continue;
        let svg: string;
        try {
          svg = doc.renderPageSvg(page);
        } catch {
          continue;
        }
        if (carriesScript(svg)) continue;
        if (page === 0) setSize(svgPageSize(svg));
        const old = urls.current.get(page);
        if (old) URL.revokeObjectURL(old);
        urls.current.delete(page);
        urls.current.set(page, URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" })));
        changed = true;
      }
      // The map keeps insertion order: the oldest rendered pages go first.
      while (urls.current.size > KEPT_PAGES) {
        const [page, url] = urls.current.entries().next().value as [number, string];
        if (wanted.includes(page)) break;
        URL.revokeObjectURL(url);
        urls.current.delete(page);
        changed = true;
      }
      if (changed) setImages(new Map(urls.current));
    },
    [doc],
  );

  useEffect(() => {
    const kept = urls.current;
    if (doc) {
      render(Array.from({ length: typeof IntersectionObserver === "undefined" ? WITHOUT_OBSERVER : FIRST_PAGES }, (_, i) => i));
      if (typeof IntersectionObserver !== "undefined") {
        observer.current = new IntersectionObserver(
          (entries) => {
            const near = entries.filter((e) => e.isIntersecting).map((e) => Number((e.target as HTMLElement).dataset.page));
            render(near.flatMap((page) => [page, page - 1, page + 1]));
          },
          { rootMargin: NEAR_VIEW },
        );
        for (const element of elements.current.values()) observer.current.observe(element);
      }
    }
    return () => {
      observer.current?.disconnect();
      observer.current = null;
      for (const url of kept.values()) URL.revokeObjectURL(url);
      kept.clear();
      setImages(new Map());
    };
  }, [doc, render]);

  const register = useCallback(
    (page: number) => (element: HTMLElement | null) => {
      const old = elements.current.get(page);
      if (old && old !== element) observer.current?.unobserve(old);
      if (!element) {
        elements.current.delete(page);
        return;
      }
      element.dataset.page = String(page);
      elements.current.set(page, element);
      observer.current?.observe(element);
    },
    [],
  );

  return {
    images,
    size,
    refresh: (page) => page !== null && render([page], true),
    register,
    element: (page) => elements.current.get(page),
  };
}
