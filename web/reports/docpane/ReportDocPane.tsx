// The template report editor's document pane: the chosen HWP/HWPX part rendered page by page,
// blank or filled, with the sections' places highlighted, free paragraph edits and images put
// into the form's picture slots. Pages are shown as images, so nothing in them runs.
import type { SupabaseClient } from "@supabase/supabase-js";
import { useEffect, useMemo, useRef, useState } from "react";
import { ChunkLoadFailed, retryChunkImport } from "../../core/chunkImport";
import { useToast } from "../../core/feedback/toast";
import { useUnsavedChangesGuard } from "../../core/unsaved-changes";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { HwpImageSlot } from "../../documents/hwp/hwpBridge";
import { useDictionary } from "../../text/lang";
import { imageSlotKey } from "../fill/imageSlots";
import type { TemplateReportData } from "../sections/types";
import { saveReportData, saveReportImageEdit, type ProjectReport } from "../service";
import type { TemplatePart, TemplateSection } from "../templates/types";
import { paragraphBox, ZOOM, zoomBy } from "./highlights";
import { filledRevision } from "./locations";
import type { OpenedPart } from "./openPart";
import { DocPage } from "./DocPage";
import { paragraphKey } from "./paraEdits";
import { usePageImages } from "./usePageImages";
import { slotImage } from "./slotImage";

export interface ReportDocPaneProps {
  client: SupabaseClient;
  report: ProjectReport;
  parts: readonly TemplatePart[];
  sections: readonly TemplateSection[];
  partId: string | null;
  onPart: (id: string) => void;
  focused: string | null;
  onFocus: (title: string) => void;
  writable: boolean;
  onChanged: (report: ProjectReport) => void;
}

const SCROLL_MARGIN = 24;

type FreeEdit = { key: string; sec: number; para: number; orig: string; text: string; shown: string };

export function ReportDocPane({ client, report, parts, sections, partId, onPart, focused, onFocus, writable, onChanged }: ReportDocPaneProps) {
  const l = useDictionary().report;
  const toast = useToast();
  const [fill, setFill] = useState(true);
  const [zoom, setZoom] = useState<number>(ZOOM.start);
  const [opened, setOpened] = useState<OpenedPart | null>(null);
  const [loading, setLoading] = useState<{ size: number | null } | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [solo, setSolo] = useState<number | null>(null);
  const [freeEdit, setFreeEdit] = useState<FreeEdit | null>(null);
  const [busy, setBusy] = useState(false);
  const [returnTo, setReturnTo] = useState<string | null>(null);
  const pagesView = useRef<HTMLDivElement>(null);
  const editor = useRef<HTMLTextAreaElement>(null);
  useUnsavedChangesGuard(!!freeEdit && freeEdit.text !== freeEdit.shown);
  const part = parts.find((p) => p.id === partId) ?? null;
  const data = report.data as unknown as TemplateReportData;
  // Rebuilt when what is written into the form changes, not for edits the pane applies itself.
  const revision = useMemo(() => filledRevision(data.filled), [data.filled]);
  const previewable = part?.format === "hwp" || part?.format === "hwpx";

  useEffect(() => {
    if (!part || !previewable) return;
    let live = true;
    let doc: OpenedPart | null = null;
    setOpened(null);
    setFailure(null);
    setSolo(null);
    setFreeEdit(null);
    setReturnTo(null);
    setLoading({ size: null });
    // The fill engine and the HWP bridge are loaded with the first document.
    retryChunkImport(() => import("./openPart"))
      .then((module) => module.openPart({ client, report, part, sections, labels: l, fill, onLargeFile: (size) => live && setLoading({ size }) }))
      .then((result) => {
        if (!live) return result.doc.free();
        doc = result;
        setOpened(result);
      })
      .catch((error: unknown) => live && setFailure(error))
      .finally(() => live && setLoading(null));
    return () => {
      live = false;
      doc?.doc.free();
    };
  }, [client, part?.id, part?.storage_path, fill, revision, sections]); // eslint-disable-line react-hooks/exhaustive-deps -- the report's other fields do not change the document

  const pages = usePageImages(opened?.doc ?? null);
  const pageOf = useMemo(() => new Map((opened?.locations.located ?? []).flatMap((loc) => (loc.page === null ? [] : [[loc.title, loc.page] as const]))), [opened]);
  const scale = zoom / 100;

  // Scrolls the pages, not the window, so the editor below keeps its place.
  const scrollTo = (page: number, y: number) =>
    requestAnimationFrame(() => {
      const view = pagesView.current;
      const element = pages.element(page);
      if (!view || !element) return;
      const top = element.getBoundingClientRect().top - view.getBoundingClientRect().top + view.scrollTop;
      view.scrollTo({ top: Math.max(0, top + y * scale - SCROLL_MARGIN) });
    });

  // A section chosen anywhere, in the navigator too, is brought into view once its part is open.
  useEffect(() => {
    const loc = focused ? opened?.locations.located.find((item) => item.title === focused) : undefined;
    if (!opened || !loc || loc.page === null) return;
    scrollTo(loc.page, paragraphBox(opened.doc.pageTextRuns(loc.page), loc.sec, loc.para)?.y ?? 0);
  }, [focused, opened]); // eslint-disable-line react-hooks/exhaustive-deps -- zoom changes keep the reader's own place

  useEffect(() => {
    if (freeEdit) editor.current?.focus();
  }, [freeEdit?.sec, freeEdit?.para]); // eslint-disable-line react-hooks/exhaustive-deps -- only a newly picked paragraph takes the focus

  // Back to the paragraph's stop once the editor is gone and the page can be edited again.
  useEffect(() => {
    if (!returnTo || freeEdit || busy) return;
    const target = pagesView.current?.querySelector<HTMLElement>(`[data-para="${returnTo}"]`);
    if (!target) return;
    target.focus();
    setReturnTo(null);
  }, [returnTo, freeEdit, busy, pages.images]);

  if (!parts.length) return <p className="rec-muted">{l.tplDocEmpty}</p>;

  const picker = (
    <label className="nv-docpane__pick">
      {l.tplDocPick}
      <select value={partId ?? ""} onChange={(e) => onPart(e.target.value)}>
        {parts.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
      </select>
    </label>
  );
  if (!part || !previewable) return <div className="nv-docpane">{picker}<p className="rec-muted">{l.tplDocOnlyHwp}</p></div>;

  if (failure) {
    return (
      <div className="nv-docpane">
        {picker}
        {failure instanceof ChunkLoadFailed ? (
          <p className="rec-error" role="alert">
            {l.tplDocStaleChunk} <ShellButton onClick={() => window.location.reload()}>{l.tplDocReload}</ShellButton>
          </p>
        ) : (
          <p className="rec-error" role="alert">{l.tplDocErr(failure instanceof Error ? failure.message : String(failure))}</p>
        )}
      </div>
    );
  }

  const doc = opened?.doc ?? null;
  const locations = opened?.locations;
  const sectionAt = (sec: number, para: number) => locations?.located.find((loc) => loc.sec === sec && loc.para === para) ?? null;
  const savedEdits = data.paraEdits?.[part.id] ?? {};

  const pickParagraph = (sec: number, para: number) => {
    if (!doc) return;
    const located = sectionAt(sec, para);
    if (located) return focusSection(located.title);
    if (!writable) return;
    const key = opened!.landedEdits.get(paragraphKey(sec, para)) ?? paragraphKey(sec, para);
    const text = doc.paraText(sec, para) ?? "";
    setReturnTo(null);
    setFreeEdit({ key, sec, para, orig: savedEdits[key]?.orig ?? text, text, shown: text });
  };

  const focusSection = (title: string) => {
    onFocus(title);
    const page = pageOf.get(title);
    if (page !== undefined) setSolo(page);
  };

  const showAll = () => {
    const page = solo;
    setSolo(null);
    if (page !== null) scrollTo(page, 0);
  };

  const closeFreeEdit = (edit: FreeEdit) => {
    setFreeEdit(null);
    setReturnTo(paragraphKey(edit.sec, edit.para));
  };

  const saveFreeEdit = async (edit: FreeEdit) => {
    if (!doc) return;
    setBusy(true);
    try {
      const saved = await saveReportData(client, report.id, (d) => {
        const all = (d.paraEdits ?? {}) as NonNullable<TemplateReportData["paraEdits"]>;
        return { ...d, paraEdits: { ...all, [part.id]: { ...all[part.id], [edit.key]: { text: edit.text, orig: edit.orig } } } };
      });
      doc.replaceParaText(edit.sec, edit.para, edit.text.replace(/\r?\n/g, " "));
      opened!.landedEdits.set(paragraphKey(edit.sec, edit.para), edit.key);
      pages.refresh(doc.pageOfPara(edit.sec, edit.para));
      closeFreeEdit(edit);
      toast.success(l.tplDocSavedOk);
      onChanged({ ...report, data: saved });
    } catch (error) {
      toast.error(l.tplDocErr(error instanceof Error ? error.message : String(error)));
    } finally {
      setBusy(false);
    }
  };

  const putImage = async (slot: HwpImageSlot, page: number, file: Blob) => {
    if (!doc || !writable) return;
    const prepared = await slotImage(file);
    if ("failure" in prepared) return toast.error(prepared.failure === "unsupported" ? l.tplImgUnsupported(prepared.type) : l.tplImgDecodeFailed);
    const { image } = prepared;
    if (!doc.assignPicture(slot, image.bytes, image.width, image.height, image.format === "png" ? "png" : "jpg")) return toast.error(l.tplImgAssignFailed);
    pages.refresh(page);
    setBusy(true);
    try {
      const key = imageSlotKey(slot);
      const edit = await saveReportImageEdit(client, report.project_id, report.id, part.id, key, image.blob, image.width, image.height, image.format);
      const edits = data.imageEdits ?? {};
      onChanged({ ...report, data: { ...report.data, imageEdits: { ...edits, [part.id]: { ...edits[part.id], [key]: edit } } } });
    } catch {
      toast.error(l.tplImgSaveFailed);
    } finally {
      setBusy(false);
    }
  };

  const shown = doc ? Array.from({ length: doc.pageCount }, (_, i) => i).filter((i) => solo === null || i === solo) : [];
  return (
    <div className="nv-docpane">
      <div className="nv-docpane__bar">
        {picker}
        <ShellButton aria-pressed={fill} onClick={() => setFill((on) => !on)}>{fill ? l.tplFillOn : l.tplFillOff}</ShellButton>
        <ShellButton aria-label={l.tplDocZoomOut} disabled={zoom <= ZOOM.min} onClick={() => setZoom((z) => zoomBy(z, -1))}>−</ShellButton>
        <span>{`${zoom}%`}</span>
        <ShellButton aria-label={l.tplDocZoomIn} disabled={zoom >= ZOOM.max} onClick={() => setZoom((z) => zoomBy(z, 1))}>+</ShellButton>
        {solo !== null && <ShellButton onClick={showAll}>{l.tplDocShowAll}</ShellButton>}
      </div>
      {loading && <p className="rec-muted" role="status">{loading.size ? l.tplDocLoadingSize(Math.round(loading.size / (1024 * 1024))) : l.tplDocLoading}</p>}
      {doc && locations && (
        <>
          <p className="nv-docpane__status" role="status">
            {fill && <span>{l.tplFillApplied(locations.applied)}</span>}
            {locations.notFound.length > 0 && <span title={locations.notFound.join(", ")}>{l.tplFillNotFound(locations.notFound.length)}</span>}
            {fill && locations.skipped > 0 && <span>{l.tplFillSkipped(locations.skipped)}</span>}
            <span>{l.tplDocPages(doc.pageCount)}</span>
          </p>
          <p className="nv-docpane__legend">
            <span className="nv-docpane__chip nv-docpane__chip--ok">{l.tplLegendOk}</span>
            <span className="nv-docpane__chip nv-docpane__chip--draft">{l.tplLegendDraft}</span>
            <span className="nv-docpane__chip nv-docpane__chip--empty">{l.tplLegendEmpty}</span>
            <span className="nv-docpane__chip nv-docpane__chip--loose">{l.tplLegendLoose}</span>
            <span className="rec-muted">{l.tplDocApprox}</span>
          </p>
          {freeEdit && (
            <div
              className="nv-docpane__free"
              role="group"
              aria-label={l.tplFreeEditTitle}
              onKeyDown={(e) => {
                if (e.key !== "Escape" || busy) return;
                e.stopPropagation();
                closeFreeEdit(freeEdit);
              }}
            >
              <h4>{l.tplFreeEditTitle}</h4>
              <p className="rec-muted">{l.tplFreeEditNote}</p>
              <textarea
                ref={editor}
                aria-label={l.tplFreeEditTitle}
                rows={3}
                value={freeEdit.text}
                onChange={(e) => setFreeEdit({ ...freeEdit, text: e.target.value })}
              />
              <div className="nv-form__row">
                <ShellButton disabled={busy} onClick={() => closeFreeEdit(freeEdit)}>{l.tplDocEditCancel}</ShellButton>
                <ShellButton variant="primary" disabled={busy} onClick={() => void saveFreeEdit(freeEdit)}>{l.tplDocEditSave}</ShellButton>
              </div>
            </div>
          )}
          <div className="nv-docpane__pages" ref={pagesView}>
            {shown.map((page) => (
              <DocPage
                key={page}
                page={page}
                doc={doc}
                image={pages.images.get(page) ?? null}
                size={pages.size}
                scale={scale}
                locations={locations.located.filter((loc) => pageOf.get(loc.title) === page)}
                focused={focused}
                editable={writable && !busy}
                register={pages.register(page)}
                onSection={focusSection}
                onParagraph={pickParagraph}
                onImage={(slot, file) => void putImage(slot, page, file)}
              />
            ))}
          </div>
        </>
      )}
    </div>
  );
}
