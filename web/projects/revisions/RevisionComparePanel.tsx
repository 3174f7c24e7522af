// The editor's version compare: two pages overlaid with what was removed and added, an
// earlier version of the open drawing's chain to compare against, the changed spots as pending
// candidate markups, and the revision's Change review below.
import { useEffect, useMemo, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import type { DrawingDocument } from "../../documents/drawingDocument";
import { computeVersionDiff, diffToImageData, type VersionDiffResult } from "../../documents/versionDiff";
import { pdfiumOpener } from "../../editor/store/pdfiumOpener";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { ChangeReviewPanel } from "../changes/ChangeReviewPanel";
import { readSheetFile } from "../service/sheet-files";
import { listSheetVersions } from "../service/sheets";
import type { SheetVersionEntry } from "../service/types";
import { cloudCandidates, earlierVersions, firstMarkNumber, isAlreadyApplied, markCandidates, type CandidateMarkup, type PageMapping, type RasterBox } from "./compare-model";
import { comparePair } from "./compare-raster";
import { asUploadedFiles, openAsUploaded, type EditorFileBytes } from "./as-uploaded";
import { Timelapse } from "./Timelapse";

export interface CompareFile extends EditorFileBytes {
  fileName: string;
  pageCount: number;
}

export interface RevisionComparePanelProps {
  files: readonly CompareFile[];
  /** The editor was opened from a project sheet. */
  sheetContext?: boolean;
  activeFileId: string | null;
  activePageIndex: number;
  reviewSheetId?: string;
  reviewRole?: string | null;
  sheetVersionContext?: { projectId: string; sheetNo: string; currentSheetId: string; compareWithSheetId?: string };
  onAddAnnotations?: (markups: CandidateMarkup[]) => void;
  nextRevisionNumber: (fileId: string) => number;
  pendingCandidateCount: (fileId: string) => number | null;
}

interface Side {
  fileId: string | null;
  page: number;
}

interface Result {
  diff: VersionDiffResult;
  regions: RasterBox[];
  map: PageMapping;
  targetFileId: string | null;
  targetPage: number;
}

const DEFAULT_SENSITIVITY = 160;
// One engine for the page's lifetime: earlier versions open here, never in the editor's own.
const earlierOpener = pdfiumOpener();

function resolved(side: Side, files: readonly CompareFile[], fallback: string | null): Side {
  const file = files.find((f) => f.id === side.fileId) ?? files.find((f) => f.id === fallback) ?? files[0];
  if (!file) return { fileId: null, page: 0 };
  return { fileId: file.id, page: Math.min(Math.max(0, side.page), Math.max(0, file.pageCount - 1)) };
}

export function RevisionComparePanel(props: RevisionComparePanelProps) {
  const dict = useDictionary();
  const c = dict.compare;
  const r = dict.revision;
  const [earlier, setEarlier] = useState<CompareFile | null>(null);
  const files = useMemo(() => (earlier ? [earlier, ...props.files] : props.files), [earlier, props.files]);
  const [before, setBefore] = useState<Side>({ fileId: props.activeFileId, page: props.activePageIndex });
  const [after, setAfter] = useState<Side>({ fileId: props.activeFileId, page: props.activePageIndex });
  const [sensitivity, setSensitivity] = useState(DEFAULT_SENSITIVITY);
  const [versions, setVersions] = useState<SheetVersionEntry[] | "unreadable" | null>(null);
  const [frame, setFrame] = useState<VersionDiffResult | null>(null);
  const [stopSignal, setStopSignal] = useState(0);
  const [chosen, setChosen] = useState("");
  const [loadingEarlier, setLoadingEarlier] = useState(false);
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<Result | null>(null);
  const [message, setMessage] = useState("");
  const [applied, setApplied] = useState<{ cloud?: number; text?: number }>({});
  const [marksAdded, setMarksAdded] = useState(0);
  const canvas = useRef<HTMLCanvasElement>(null);
  const earlierRef = useRef<CompareFile | null>(null);
  earlierRef.current = earlier;
  const [editorFiles] = useState(() => asUploadedFiles(earlierOpener));

  const context = props.sheetVersionContext;
  useEffect(() => {
    if (!context) return setVersions(null);
    let live = true;
    listSheetVersions(supabase, context.projectId, context.sheetNo).then(
      (rows) => live && setVersions(rows),
      () => live && setVersions("unreadable"),
    );
    return () => {
      live = false;
    };
  }, [context?.projectId, context?.sheetNo]); // eslint-disable-line react-hooks/exhaustive-deps -- the chain is named by these two

  useEffect(
    () => () => {
      closeDocument(earlierRef.current);
      editorFiles.close(closeQuietly);
    },
    [editorFiles],
  );

  const choice = useMemo(() => (versions && context ? earlierVersions(versions === "unreadable" ? [] : versions, context.currentSheetId) : null), [versions, context]);
  const chosenVersion = choice?.candidates.find((v) => v.id === (chosen || context?.compareWithSheetId)) ?? choice?.candidates[0] ?? null;

  const b = resolved(before, files, props.activeFileId);
  const a = resolved(after, files, props.activeFileId);
  const clear = () => {
    setResult(null);
    setFrame(null);
    setMessage("");
    setApplied({});
  };

  const loadEarlier = async () => {
    if (!chosenVersion) return;
    setLoadingEarlier(true);
    setMessage("");
    try {
      const file = await readSheetFile(supabase, { name: `v${chosenVersion.versionNo}`, storagePath: chosenVersion.storagePath, fileType: "pdf" });
      if (!file) throw new Error("no file");
      const doc = await openAsUploaded(earlierOpener, await file.arrayBuffer(), file.name);
      closeDocument(earlierRef.current);
      const loaded = { id: `rev:${chosenVersion.id}`, fileName: `v${chosenVersion.versionNo}`, doc, pageCount: doc.pageCount };
      setEarlier(loaded);
      setBefore({ fileId: loaded.id, page: 0 });
      clear();
    } catch (failure) {
      diagLog("error", "projectsApi", "이전 판 불러오기 실패", { message: failure instanceof Error ? failure.message : String(failure) });
      closeDocument(earlierRef.current);
      setEarlier(null);
      setMessage(r.loadFailed);
    } finally {
      setLoadingEarlier(false);
    }
  };

  // Opened from the version history for one earlier version: that one is loaded at once.
  const autoLoaded = useRef(false);
  useEffect(() => {
    if (autoLoaded.current || !context?.compareWithSheetId || chosenVersion?.id !== context.compareWithSheetId) return;
    autoLoaded.current = true;
    void loadEarlier();
  });

  const run = async () => {
    const beforeFile = files.find((f) => f.id === b.fileId);
    const afterFile = files.find((f) => f.id === a.fileId);
    if (!beforeFile || !afterFile || running) return;
    setStopSignal((n) => n + 1);
    setRunning(true);
    clear();
    try {
      const [beforeDoc, afterDoc] = await Promise.all([editorFiles.documentOf(beforeFile), editorFiles.documentOf(afterFile)]);
      const pair = await comparePair({ doc: beforeDoc, page: b.page }, { doc: afterDoc, page: a.page });
      const diff = computeVersionDiff(pair.before, pair.after, { inkThreshold: sensitivity, regions: true });
      paint(diff);
      const size = afterFile.doc.getPageSize(a.page);
      setResult({
        diff,
        regions: (diff.regions ?? []).map((region) => region.bbox),
        map: { scaleX: diff.width / (size.width || 1), scaleY: diff.height / (size.height || 1), pageWidth: size.width, pageHeight: size.height },
        targetFileId: props.files.some((f) => f.id === afterFile.id) ? afterFile.id : null,
        targetPage: a.page,
      });
    } catch (failure) {
      diagLog("error", "pdf", "버전 비교 실패", { message: failure instanceof Error ? failure.message : String(failure) });
      setMessage(c.error);
    } finally {
      setRunning(false);
    }
  };

  const paint = (diff: VersionDiffResult) => {
    const image = diffToImageData(diff);
    const target = canvas.current;
    if (!image || !target) return;
    target.width = diff.width;
    target.height = diff.height;
    target.getContext("2d")?.putImageData(image, 0, 0);
  };

  const addCandidates = (kind: "cloud" | "text") => {
    if (!result?.targetFileId || !props.onAddAnnotations) return;
    const file = result.targetFileId;
    const markups =
      kind === "cloud"
        ? cloudCandidates(result.regions, result.map, file, result.targetPage)
        : markCandidates(result.regions, result.map, file, result.targetPage, firstMarkNumber(props.nextRevisionNumber(file), marksAdded));
    const pendingBefore = props.pendingCandidateCount(file) ?? 0;
    props.onAddAnnotations(markups);
    setApplied((counts) => ({ ...counts, [kind]: pendingBefore + markups.length }));
    if (kind === "text") setMarksAdded((n) => n + markups.length);
    setMessage(kind === "cloud" ? r.addedClouds(markups.length) : r.addedMarks(markups.length));
  };

  const sideControls = (label: string, side: Side, set: (side: Side) => void) => {
    const file = files.find((f) => f.id === side.fileId);
    return (
      <div className="pj-toolbar">
        <span>{label}</span>
        <select aria-label={label} value={side.fileId ?? ""} disabled={files.length < 2} onChange={(e) => (set({ fileId: e.target.value, page: 0 }), clear())}>
          {files.map((f) => (
            <option key={f.id} value={f.id}>
              {f.fileName}
            </option>
          ))}
        </select>
        {file && file.pageCount > 1 && (
          <select aria-label={`${label} ${c.page}`} value={side.page} onChange={(e) => (set({ ...side, page: Number(e.target.value) }), clear())}>
            {Array.from({ length: file.pageCount }, (_, i) => (
              <option key={i} value={i}>
                {c.page} {i + 1}
              </option>
            ))}
          </select>
        )}
      </div>
    );
  };

  // With the revision's Change below, its recorded rate is the one change rate on screen.
  const readout = (diff: VersionDiffResult) => (
    <p role="status">
      {c.counts(diff.counts.added, diff.counts.removed)}
      {!props.reviewSheetId && ` · ${c.changeRate((diff.changeRatio * 100).toFixed(1))}`}
    </p>
  );
  const regions = result?.regions.length ?? 0;
  const changed = result ? result.diff.counts.added + result.diff.counts.removed : 0;
  const pendingNow = result?.targetFileId ? props.pendingCandidateCount(result.targetFileId) : null;
  return (
    <div className="pj-form rc-panel">
      {choice && (
        <div className="pj-toolbar">
          {!choice.current ? (
            <span className="pj-aside">{r.currentUnknown}</span>
          ) : choice.candidates.length === 0 ? (
            <span className="pj-aside">{r.noEarlier}</span>
          ) : (
            <>
              <select aria-label={r.pickEarlier} value={chosenVersion?.id ?? ""} onChange={(e) => setChosen(e.target.value)}>
                {choice.candidates.map((v) => (
                  <option key={v.id} value={v.id}>
                    v{v.versionNo}
                  </option>
                ))}
              </select>
              <ShellButton size="sm" disabled={loadingEarlier} onClick={() => void loadEarlier()}>
                {loadingEarlier ? r.loading : r.loadAndCompare}
              </ShellButton>
            </>
          )}
          {choice.skipped > 0 && <span className="pj-aside">{r.skipped(choice.skipped)}</span>}
        </div>
      )}
      {files.length < 2 ? (
        // With a chain the earlier versions are offered above.
        !choice && <p className="pj-aside">{props.sheetContext ? c.needTwoInProject : c.needTwo}</p>
      ) : (
        <>
          {sideControls(c.before, b, setBefore)}
          {sideControls(c.after, a, setAfter)}
          <label className="pj-toolbar">
            {c.sensitivity}
            <input type="range" min={80} max={220} value={sensitivity} onChange={(e) => (setSensitivity(Number(e.target.value)), clear())} />
          </label>
          <ShellButton variant="primary" disabled={running || !b.fileId || !a.fileId} onClick={() => void run()}>
            {running ? c.running : c.run}
          </ShellButton>
        </>
      )}
      {versions && context && (
        <Timelapse
          versions={versions}
          sensitivity={sensitivity}
          comparing={running}
          firstPageOnly={(files.find((f) => f.id === a.fileId)?.pageCount ?? 1) > 1}
          stopSignal={stopSignal}
          opener={earlierOpener}
          onFrame={(diff) => (paint(diff), setResult(null), setFrame(diff))}
        />
      )}
      <canvas ref={canvas} className="rc-overlay" hidden={!result && !frame} />
      {frame && readout(frame)}
      {result && (
        <>
          <p className="pj-toolbar">
            <span className="rc-swatch" style={{ background: "#dc2626" }} /> {c.legendRemoved}
            <span className="rc-swatch" style={{ background: "#2563eb" }} /> {c.legendAdded}
          </p>
          {readout(result.diff)}
          {props.onAddAnnotations &&
            (regions === 0 ? (
              <p className="pj-aside">{changed > 0 ? r.noRegionsTooSmall : r.noRegions}</p>
            ) : !result.targetFileId ? (
              <p className="pj-aside">{r.notOnOpenSheet}</p>
            ) : (
              <section className="pj-form">
                <strong>{r.autoTitle}</strong>
                <div className="pj-toolbar">
                  {(["cloud", "text"] as const).map((kind) => {
                    const blocked = isAlreadyApplied(applied[kind], pendingNow);
                    return (
                      <ShellButton key={kind} size="sm" disabled={blocked} title={blocked ? r.alreadyApplied : undefined} onClick={() => addCandidates(kind)}>
                        {kind === "cloud" ? r.makeClouds(regions) : r.makeMarks(regions)}
                      </ShellButton>
                    );
                  })}
                </div>
                <p className="pj-aside">{r.candidateNote}</p>
              </section>
            ))}
        </>
      )}
      {message && <p role="status">{message}</p>}
      {props.reviewSheetId && <ChangeReviewPanel toSheetId={props.reviewSheetId} role={props.reviewRole} />}
    </div>
  );
}

function closeQuietly(doc: DrawingDocument): void {
  try {
    doc.close();
  } catch (failure) {
    diagLog("warn", "pdf", "이전 판 문서 닫기 실패", { message: failure instanceof Error ? failure.message : String(failure) });
  }
}

function closeDocument(file: CompareFile | null): void {
  if (file) closeQuietly(file.doc);
}
