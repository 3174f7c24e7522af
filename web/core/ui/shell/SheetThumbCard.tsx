import { useEffect, useId, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { joinClasses } from "../join-classes";
import "./sheet-thumb.css";

export interface ThumbSheet {
  code?: string | null;
  scale?: string | null;
  storagePath?: string | null;
}

export interface SheetThumbCardProps<S extends ThumbSheet> {
  sheet: S;
  accent?: string;
  small?: boolean;
  decorative?: boolean;
  coverUrl?: string | null;
  /** The sheet thumbnail service: an image address for the sheet, or null. */
  loadThumbnail?: (sheet: S) => Promise<string | null>;
}

export const THUMB_MARGIN_PX = 200;
export const THUMB_DWELL_MS = 250;

/** Asks for the thumbnail only once the card has stayed near the viewport for a moment. */
function useNearViewport(ref: RefObject<HTMLElement | null>, enabled: boolean): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    const node = ref.current;
    if (!enabled || !node || near) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        const visible = entries.some((entry) => entry.isIntersecting);
        clearTimeout(timer);
        if (visible) timer = setTimeout(() => setNear(true), THUMB_DWELL_MS);
      },
      { rootMargin: `${THUMB_MARGIN_PX}px` },
    );
    observer.observe(node);
    return () => {
      clearTimeout(timer);
      observer.disconnect();
    };
  }, [ref, enabled, near]);
  return near;
}

export function SheetThumbCard<S extends ThumbSheet>({
  sheet,
  accent = "var(--a-500)",
  small,
  decorative,
  coverUrl,
  loadThumbnail,
}: SheetThumbCardProps<S>) {
  const ref = useRef<HTMLDivElement>(null);
  // One grid pattern per card: a shared id would tie every card's grid to the first card,
  // and a hidden first card would take the grid away from all of them.
  const gridId = `sh-thumb-grid-${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
  const wantsService = !coverUrl && !decorative && Boolean(sheet.storagePath) && Boolean(loadThumbnail);
  const near = useNearViewport(ref, wantsService);
  const [loaded, setLoaded] = useState<string | null>(null);
  const [shown, setShown] = useState(false);

  // Lists hand in fresh sheet records and loaders on every render; the service is asked
  // once per stored file, not once per render.
  const latest = useRef({ sheet, loadThumbnail });
  useLayoutEffect(() => {
    latest.current = { sheet, loadThumbnail };
  });
  const storagePath = sheet.storagePath;
  useEffect(() => {
    const { sheet: current, loadThumbnail: load } = latest.current;
    if (!wantsService || !near || !load) return;
    let alive = true;
    load(current).then(
      (url) => alive && setLoaded(url),
      () => {},
    );
    return () => {
      alive = false;
    };
  }, [wantsService, near, storagePath]);

  const image = coverUrl || loaded;
  return (
    <div ref={ref} className={joinClasses("sh-thumb", small && "sh-thumb--small")} aria-hidden={decorative || undefined}>
      <svg className="sh-thumb__sheet" viewBox="0 0 160 120" preserveAspectRatio="xMidYMid meet" aria-hidden="true">
        <defs>
          <pattern id={gridId} width="14" height="14" patternUnits="userSpaceOnUse">
            <path d="M14 0H0V14" fill="none" stroke="var(--border)" strokeWidth="0.5" />
          </pattern>
        </defs>
        <rect x="12" y="8" width="136" height="104" rx="2" fill="var(--paper)" stroke="var(--border)" />
        <rect x="12" y="8" width="136" height="104" fill={`url(#${gridId})`} opacity="0.7" />
        <path d="M28 30H96M28 44H84M28 58H104" stroke="var(--paper-ink-2)" strokeWidth="1.4" />
        <polygon points="70,66 112,62 120,90 78,94" fill={accent} fillOpacity="0.22" stroke={accent} strokeWidth="1.4" />
        <rect x="100" y="92" width="44" height="16" fill="var(--paper)" stroke="var(--paper-ink-2)" strokeWidth="0.8" />
        <text x="103" y="99" fontSize="5.5" fill="var(--paper-ink)">
          {sheet.code ?? ""}
        </text>
        <text x="103" y="106" fontSize="4.5" fill="var(--paper-ink-2)">
          {sheet.scale ?? ""}
        </text>
      </svg>
      {image && (
        <img
          className={joinClasses("sh-thumb__img", shown && "sh-thumb__img--shown")}
          src={image}
          alt=""
          onLoad={() => setShown(true)}
        />
      )}
    </div>
  );
}
