// The sheet strip of the side panel: every page of every open file as a thumbnail, with the
// markup counts of the active file's pages.
import { useEffect, useMemo, useRef, useState } from "react";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { Icon } from "../../core/ui/icon";
import { joinClasses } from "../../core/ui/join-classes";
import { useDictionary } from "../../text/lang";
import styles from "./chrome.module.css";
import { pageSizeOf, renderThumbnail, thumbnailHeight, ThumbnailQueue, THUMB_WIDTH } from "./thumbnails";

export interface StripFile {
  id: string;
  fileName: string;
  pageCount: number;
  doc: DrawingDocument;
}

export interface SheetStripProps {
  files: readonly StripFile[];
  activeFileId: string;
  activePageIndex: number;
  onSheetChange(fileId: string, page: number): void;
  onAddFile?: () => void;
  onRemoveFile?: (fileId: string) => void;
  /** Markups per page of the active file. */
  countByPage: ReadonlyMap<number, number>;
}

export function SheetStrip({ files, activeFileId, activePageIndex, onSheetChange, onAddFile, onRemoveFile, countByPage }: SheetStripProps) {
  const t = useDictionary().editorChrome;
  let total = 0;
  for (const n of countByPage.values()) total += n;
  return (
    <section className={styles.strip}>
      <div className={styles.stripTotal} title={t.stripTotalTip}>
        {t.stripTotal(total)}
      </div>
      {files.map((file) => (
        <div key={file.id} className={styles.stripFile}>
          {files.length > 1 && (
            <div className={styles.stripFileHead}>
              <span className={styles.stripFileName}>{file.fileName}</span>
              {onRemoveFile && (
                <button type="button" className={styles.iconGhost} aria-label={t.stripRemove(file.fileName)} title={t.stripRemoveTip} onClick={() => onRemoveFile(file.id)}>
                  <Icon name="close" size={14} />
                </button>
              )}
            </div>
          )}
          <SheetStripThumbnail
            file={file}
            isActiveFile={file.id === activeFileId}
            activePageIndex={activePageIndex}
            onSheetChange={onSheetChange}
            countByPage={countByPage}
          />
        </div>
      ))}
      {onAddFile && (
        <button type="button" className={styles.stripAdd} onClick={onAddFile}>
          <Icon name="plus" size={14} />
          {t.stripAdd}
        </button>
      )}
    </section>
  );
}

export interface SheetStripThumbnailProps {
  file: StripFile;
  isActiveFile: boolean;
  activePageIndex: number;
  onSheetChange(fileId: string, page: number): void;
  countByPage: ReadonlyMap<number, number>;
}

/** Within this distance of the visible part of the strip a page is rendered. */
const RENDER_MARGIN = "300px";

export function SheetStripThumbnail({ file, isActiveFile, activePageIndex, onSheetChange, countByPage }: SheetStripThumbnailProps) {
  const t = useDictionary().editorChrome;
  const { doc, pageCount } = file;
  const [urls, setUrls] = useState<ReadonlyMap<number, string>>(new Map());
  const queue = useMemo(
    () => new ThumbnailQueue((page) => renderThumbnail(doc, page), (page, url) => setUrls((map) => new Map(map).set(page, url))),
    [doc, pageCount],
  );
  useEffect(() => {
    setUrls(new Map());
    return () => queue.dispose();
  }, [queue]);

  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  useEffect(() => {
    const nodes = buttons.current.slice(0, pageCount).filter((n): n is HTMLButtonElement => !!n);
    if (typeof IntersectionObserver === "undefined" || nodes.length === 0) return;
    const root = nodes[0]!.closest<HTMLElement>("[data-scroll-root]");
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) queue.request(Number((entry.target as HTMLElement).dataset.page));
      },
      { root, rootMargin: RENDER_MARGIN },
    );
    for (const node of nodes) observer.observe(node);
    return () => observer.disconnect();
  }, [queue, pageCount]);
  useEffect(() => {
    if (isActiveFile) queue.request(activePageIndex);
  }, [queue, isActiveFile, activePageIndex]);

  return (
    <div className={styles.thumbs}>
      {Array.from({ length: pageCount }, (_, page) => {
        const current = isActiveFile && page === activePageIndex;
        const count = isActiveFile ? (countByPage.get(page) ?? 0) : 0;
        const height = thumbnailHeight(pageSizeOf(doc, page));
        const url = urls.get(page);
        return (
          <button
            key={page}
            ref={(node) => void (buttons.current[page] = node)}
            type="button"
            data-page={page}
            className={joinClasses(styles.thumb, current && styles.thumbCurrent)}
            aria-current={current ? "page" : undefined}
            aria-label={t.stripPage(file.fileName, page + 1)}
            onClick={() => onSheetChange(file.id, page)}
          >
            {url ? (
              <img src={url} alt="" width={THUMB_WIDTH} height={height} className={styles.thumbImage} />
            ) : (
              <span className={styles.thumbPlaceholder} style={{ width: THUMB_WIDTH, height }} />
            )}
            <span className={styles.thumbPage}>{page + 1}</span>
            {count > 0 && (
              <span className={styles.thumbBadge} title={t.stripBadgeTip(count)}>
                {count}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
