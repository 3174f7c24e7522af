// Loads the markups of the active file once, when its document is ready.
import { useEffect, useRef, useState } from "react";
import { newMarkupId, type Markup } from "../../markups/markup";
import type { PDFSerializer } from "../../markups/pdf/serializer";
import type { DrawingEditorProps } from "../contract";
import type { AnnotationStore } from "../store/annotationStore";
import type { DrawingDocument } from "../../documents/drawingDocument";

/** The active file as the loader reads it. */
export interface LoadableFile {
  id: string;
  doc: DrawingDocument;
  fileName: string;
  pageCount: number;
  originalBuffer: Uint8Array;
}

export interface MarkupLoadingInput {
  store: AnnotationStore;
  files: readonly { id: string }[];
  active: LoadableFile | undefined;
  props: Pick<DrawingEditorProps, "onLoadMarkups" | "currentUserId">;
  serializer: () => PDFSerializer;
  /** Loaded own markups count as saved. */
  onLoaded(own: Markup[]): void;
  onStoreCleared(): void;
  onFailed(error: unknown): void;
}

/**
 * The markups of one file as the store takes them: one copy per id (the first wins), ids
 * already loaded for this file left alone, and a fresh id where another open file holds it,
 * since ids are unique per file only.
 */
export function placeInFile(markups: readonly Markup[], store: AnnotationStore, fileId: string): Markup[] {
  const seen = new Set<string>();
  const placed: Markup[] = [];
  for (const m of markups) {
    if (!m?.id || seen.has(m.id)) continue;
    seen.add(m.id);
    const held = store.getById(m.id);
    if (held?.fileId === fileId) continue;
    let id = m.id;
    while (held && (store.getById(id) || seen.has(id))) id = newMarkupId();
    seen.add(id);
    placed.push({ ...m, id, fileId, sheetId: `${fileId}:${m.pageIndex}` });
  }
  return placed;
}

/** The ids of the files whose load succeeded; autosave waits for them. */
export function useMarkupLoading(input: MarkupLoadingInput): ReadonlySet<string> {
  const loaded = useRef(new Set<string>());
  const [complete, setComplete] = useState<ReadonlySet<string>>(new Set());
  const latest = useRef(input);
  latest.current = input;
  const { active, files } = input;
  const identity = active ? `${active.id}|${active.fileName}|${active.pageCount}` : "";
  const fileIds = files.map((f) => f.id).join(",");

  useEffect(() => {
    const open = new Set(fileIds.split(",").filter(Boolean));
    for (const id of [...loaded.current]) if (!open.has(id)) loaded.current.delete(id);
    setComplete((current) => {
      const kept = [...current].filter((id) => open.has(id));
      return kept.length === current.size ? current : new Set(kept);
    });
    const { active: file, store, props, serializer } = latest.current;
    if (!file || loaded.current.has(file.id)) return;
    if (loaded.current.size === 0) {
      store.clearAll();
      latest.current.onStoreCleared();
    }
    loaded.current.add(file.id);
    const source: Promise<Markup[]> = props.onLoadMarkups
      ? props.onLoadMarkups()
      : serializer()
          .deserialize(file.originalBuffer.slice())
          .then((read) => read.annotations);
    source.then(
      (markups) => {
        if (!loaded.current.has(file.id)) return;
        const fresh = placeInFile(markups, store, file.id);
        store.applyBatch(
          fresh.map((annotation) => ({ op: "add" as const, annotation })),
          { record: false },
        );
        const userId = latest.current.props.currentUserId;
        latest.current.onLoaded(fresh.filter((m) => !m.author || m.author === userId));
        setComplete((current) => new Set([...current, file.id]));
      },
      (error: unknown) => {
        loaded.current.delete(file.id);
        latest.current.onFailed(error);
      },
    );
  }, [identity, fileIds]);

  return complete;
}
