// The AI assistant in the editor: region measurement, the estimate analysis, the detected
// scale, questions and the consistency review, with accepted results added as markups.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { routeAiCommand } from "../../assistant/results";
import { estimateMarkup, findingMarkup, suggestionMarkup } from "../../assistant/results";
import { NO_DETECTED_SCALE } from "../../assistant/estimate/estimateStore";
import { useAx1Estimate } from "../../assistant/estimate/useAx1Estimate";
import type { AiTab } from "../../assistant/panels/AiPanel";
import type { Answer, Finding, Suggestion } from "../../assistant/types";
import { supabase } from "../../core/backend/client";
import { createIssue } from "../../workflows/issues/service";
import { createRfi } from "../../workflows/rfis/service";
import type { IssuesContext } from "../contract";
import type { AiLayerInput, OutlineEdit } from "../painter/aiLayers";
import { promoteFinding } from "./promotion";
import { useSuggestionOutline } from "./useSuggestionOutline";
import { useAxClient } from "../../assistant/useAxClient";
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { Calibration } from "../../markups/calibration";
import type { Markup, Point } from "../../markups/markup";
import type { Dictionary } from "../../text/dictionary";
import { analysisRequestFor, pageImageForAi, titleBlockOf } from "../../assistant/collector";

export const ANALYZE_DEBOUNCE_MS = 300;
const MEASURE_PROMPT = "선택된 영역의 면적을 측정해 주세요";


export interface AiHost {
  dictionary: Dictionary;
  doc: DrawingDocument | null;
  pageIndex: number;
  fileId: string | null;
  sheetId?: string;
  imageSheet: boolean;
  calibration: Calibration | undefined;
  setCalibration(calibration: Calibration): void;
  addMarkup(markup: Markup): void;
  setStatus(text: string): void;
  openTab(tab: AiTab): void;
  /** Findings may become issues or RFIs only with a project and the comment right. */
  issuesCtx?: IssuesContext;
  canComment: boolean;
  reloadIssues(): Promise<void> | void;
}

export function useEditorAi(host: AiHost) {
  const statusText = host.dictionary.status;
  const client = useAxClient();
  const pageSize = host.doc ? host.doc.getPageSize(host.pageIndex) : null;
  const estimate = useAx1Estimate(pageSize, host.calibration ?? null);
  const latest = useRef(host);
  latest.current = host;
  const accepted = useRef(new Set<string>());
  const outline = useSuggestionOutline(client, pageSize);

  // Another file's estimate is not this one's: a file switch starts it afresh.
  const estimatedDoc = useRef(host.doc);
  const resetEstimate = estimate.reset;
  const finishOutline = outline.finish;
  useEffect(() => {
    if (estimatedDoc.current === host.doc) return;
    estimatedDoc.current = host.doc;
    resetEstimate();
    finishOutline();
  }, [host.doc, resetEstimate, finishOutline]);

  // The page the request is about, fixed when it starts: its image, its size and its title
  // block should the proxy ask for it (of this page, whatever opens meanwhile).
  const shot = () => {
    const { doc, pageIndex } = latest.current;
    if (!doc) return null;
    const { width, height } = doc.getPageSize(pageIndex);
    return { image: pageImageForAi(doc, pageIndex), size: { width, height }, titleBlock: titleBlockOf(doc, pageIndex) };
  };
  const place = () => {
    const { pageIndex, fileId, sheetId, doc } = latest.current;
    const size = doc!.getPageSize(pageIndex);
    return { pageIndex, pageSize: { width: size.width, height: size.height }, ...(fileId ? { fileId } : {}), ...(sheetId ? { sheetId } : {}) };
  };

  /** `corners` are fractions (0–1) of the page, as the AI measure tool hands them over. */
  const measureRegion = async (corners: readonly Point[]) => {
    const page = shot();
    if (!page) return;
    host.setStatus(statusText.aiAnalyzing);
    const { size } = page;
    const regionPolygon = corners.map((p) => ({ x: p.x, y: p.y }));
    // A page calibrated by hand has no scale text for the proxy to read: it measures at ours.
    const pointsPerMm = latest.current.calibration?.pdfPointsPerMm;
    try {
      await client.requestMeasurement({
        pageImageBase64: await page.image,
        regionPolygon,
        pageSizePt: size,
        userPrompt: MEASURE_PROMPT,
        ...page.titleBlock,
        ...(pointsPerMm && pointsPerMm > 0 ? { pdfPointsPerMm: pointsPerMm } : {}),
      });
      latest.current.setStatus(statusText.aiMeasureDone);
    } catch {
      latest.current.setStatus(statusText.aiMeasureFailed);
    }
  };

  // The analysis waits 300 ms after the last request; a new document cancels a pending run.
  const pendingAnalysis = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(pendingAnalysis.current), [host.doc]);
  const analyze = () => {
    clearTimeout(pendingAnalysis.current);
    pendingAnalysis.current = setTimeout(() => {
      const { doc, pageIndex, calibration } = latest.current;
      if (!doc) return;
      const request = analysisRequestFor(doc, pageIndex, calibration);
      void estimate.analyze(async (signal) => client.analyzeDrawing(await request, signal));
    }, ANALYZE_DEBOUNCE_MS);
  };

  const applyScale = () => {
    if (host.imageSheet) return host.setStatus(statusText.imageNoAutoScale);
    try {
      host.setCalibration(estimate.applyScale());
      host.setStatus(statusText.aiScaleApplied);
    } catch (error) {
      host.setStatus(error instanceof Error && error.message === NO_DETECTED_SCALE ? statusText.aiScaleFailed : statusText.scaleApplyFailed);
    }
  };

  const ask = async (question: string) => {
    const page = shot();
    if (!page) return;
    host.setStatus(statusText.aiReading);
    if (await client.askQuestion(question, await page.image, page.size, page.titleBlock)) latest.current.setStatus(statusText.aiAnswerShown);
  };

  const review = async () => {
    const page = shot();
    if (!page) return;
    host.setStatus(statusText.aiReviewing);
    const request = { mode: "consistency" as const, afterImageBase64: await page.image, pageSizePt: page.size, ...page.titleBlock };
    if (await client.reviewDrawing(request)) latest.current.setStatus(statusText.aiReviewDone);
  };

  const command = (typed: string) => {
    const route = routeAiCommand(typed, !!host.calibration);
    if (route === "review") {
      host.openTab("review");
      void review();
    } else if (route === "calc") host.openTab("calc");
    else if (route === "scale") applyScale();
    else if (route === "qa") {
      host.openTab("qa");
      void ask(typed.trim());
    }
  };

  const acceptSuggestion = useCallback(
    (suggestion: Suggestion) => {
      if (accepted.current.has(suggestion.id) || !latest.current.doc) return;
      outline.finish();
      client.accept(suggestion.id);
      const markup = suggestionMarkup(suggestion, place());
      if (!markup) return;
      accepted.current.add(suggestion.id);
      latest.current.addMarkup(markup);
      latest.current.setStatus(statusText.aiMeasureSaved);
    },
    [client, statusText, outline.finish], // eslint-disable-line react-hooks/exhaustive-deps -- place reads the latest host
  );

  const acceptFinding = (finding: Finding) => {
    if (!host.doc) return;
    client.acceptFinding(finding.id);
    const markup = findingMarkup(finding, place());
    if (!markup) return;
    host.addMarkup(markup);
    host.setStatus(statusText.aiReviewAdded);
  };

  const acceptEstimate = () => {
    const measurement = estimate.accept();
    if (!measurement) return;
    const { pageIndex, fileId, sheetId } = place();
    const markup = estimateMarkup(measurement, { pageIndex, ...(fileId ? { fileId } : {}), ...(sheetId ? { sheetId } : {}) });
    if (!markup) return;
    host.addMarkup(markup);
    host.setStatus(statusText.aiMeasureAccepted);
  };

  const canPromote = !!host.issuesCtx && host.canComment;
  const promote = async (finding: Finding, kind: "issue" | "rfi") => {
    const { issuesCtx, doc, pageIndex } = latest.current;
    if (!issuesCtx || !doc || !latest.current.canComment) return;
    const size = doc.getPageSize(pageIndex);
    const status = await promoteFinding(finding, kind, {
      place: { projectId: issuesCtx.projectId, sheetId: issuesCtx.sheetId, pageIndex, pageSize: { width: size.width, height: size.height } },
      texts: host.dictionary.axReview,
      createIssue: (draft) => createIssue(supabase, draft),
      createRfi: (draft) => createRfi(supabase, draft),
      reloadIssues: latest.current.reloadIssues,
    });
    latest.current.setStatus(status);
  };

  // The finding whose card is under the pointer or focused: the canvas highlights its region.
  const [hoveredFindingId, hoverFinding] = useState<string | null>(null);

  const locateAnswer = (answer: Answer) => host.setStatus(statusText.answersOnSheet(answer.locations.length));

  const { suggestions, findings, answers } = client;
  const { detectedRegions, measurements, suggestion } = estimate;
  const { withOutline, editingId, outlineEdit: suggestionOutline } = outline;
  /** The AI area tool's suggestions still open (pending or edited), with their corrected outlines. */
  const openSuggestions = useMemo(() => suggestions.filter((s) => s.status === "pending" || s.status === "edited").map(withOutline), [suggestions, withOutline]);
  const { grabVertex, moveVertex, insertVertex, removeVertex, propose } = estimate;
  const scaled = !!host.calibration;
  const proposalOutline = useMemo<OutlineEdit | null>(
    () =>
      suggestion?.status === "editing"
        ? { poly: suggestion.poly, onGrab: grabVertex, onVertexDrag: moveVertex, onVertexInsert: insertVertex, onVertexRemove: removeVertex }
        : null,
    [suggestion, grabVertex, moveVertex, insertVertex, removeVertex],
  );
  /** What the canvas paints over the markups: open suggestions, findings, answers and the estimate. */
  const layer = useMemo<AiLayerInput>(
    () => ({
      suggestions: openSuggestions,
      editingSuggestionId: editingId,
      findings,
      hoveredFindingId,
      answers,
      // A found region is priced only once the page has a scale, as the panel asks for.
      estimate: { detectedRegions, measurements, suggestion, ...(scaled ? { onRegionClick: propose } : {}) },
      outlineEdit: suggestionOutline ?? proposalOutline,
    }),
    [openSuggestions, editingId, findings, hoveredFindingId, answers, detectedRegions, measurements, suggestion, scaled, propose, suggestionOutline, proposalOutline],
  );

  /** An outline is open for editing on the canvas: the edit bar shows, undo and Escape go to it. */
  const editingOutline = !!suggestionOutline || !!proposalOutline;
  const finishEditing = () => {
    if (suggestionOutline) outline.finish();
    else if (proposalOutline) estimate.toggleEdit();
  };
  /** Undoes the last outline gesture, the suggestion's first; false when neither has one. */
  const undoOutline = () => outline.undo() || estimate.undoOutline();

  return {
    client,
    estimate,
    layer,
    openSuggestions,
    editingSuggestionId: editingId,
    toggleSuggestionOutline: outline.toggle,
    editingOutline,
    finishEditing,
    undoOutline,
    ready: !!host.doc,
    hoverFinding, canPromote, promote, locateAnswer, measureRegion, analyze, applyScale, ask, review, command, acceptSuggestion, acceptFinding, acceptEstimate };
}

export type EditorAi = ReturnType<typeof useEditorAi>;
