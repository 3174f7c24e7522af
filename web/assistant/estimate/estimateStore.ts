// The AX-1 estimate flow outside React: page analysis, the detected scale, slab proposals
// that stay "measuring" for a moment, vertex editing and the accepted measurements.
import { calibrateFromScale, MM_PER_POINT, type Calibration, type ScalePreset } from "../../markups/calibration";
import type { Point } from "../../markups/markup";
import { DEFAULT_SLAB_THICKNESS_M, polygonArea } from "../../markups/measurement";
import type { Analysis, AnalysisRegion, PageSizePt } from "../types";
import { detectScalePreset } from "./scale";

export const MEASURING_DELAY_MS = 500;
export const ASSUMED_PAGE_SIZE: PageSizePt = { width: 1000, height: 700 };
export const NO_DETECTED_SCALE = "NO_DETECTED_SCALE";
const PRIMARY_IDS = new Set(["deck", "__primary__"]);
const DEFAULT_LABEL = "바닥판 슬래브";

export type AnalysisStatus = "idle" | "analyzing" | "ready" | "no-credential" | "error";

/** A slab's quantity: area in m², thickness in m, volume in m³, outline in page units. */
interface SlabQuantity {
  regionId: string;
  label: string;
  poly: Point[];
  area: number;
  thickness: number;
  vol: number;
  evidence: string;
}

export interface Ax1Proposal extends SlabQuantity {
  status: "measuring" | "proposed" | "editing";
  conf: number;
  edited: boolean;
}

export interface Ax1Measurement extends SlabQuantity {
  id: string;
  source: "ai";
}

export interface DetectedRegion {
  id: string;
  poly: Point[];
}

export interface Ax1State {
  analysis: Analysis | null;
  analysisStatus: AnalysisStatus;
  analysisError: string | null;
  detectionVisible: boolean;
  suggestion: Ax1Proposal | null;
  measurements: Ax1Measurement[];
  lastAccepted: Ax1Measurement | null;
}

const INITIAL: Ax1State = {
  analysis: null,
  analysisStatus: "idle",
  analysisError: null,
  detectionVisible: true,
  suggestion: null,
  measurements: [],
  lastAccepted: null,
};

export interface Ax1Inputs {
  pageSize: PageSizePt | null;
  calibration: Calibration | null;
  /** The evidence an accepted measurement carries once its outline was edited by hand. */
  drawnEvidence: string;
}

export type AnalysisRun = (signal: AbortSignal) => Promise<Analysis>;

/** m² of a polygon in page units, at the calibration (at scale 1 without one). */
export function areaSqmOf(poly: readonly Point[], calibration: Calibration | null): number {
  const perMm = calibration && calibration.pdfPointsPerMm > 0 ? calibration.pdfPointsPerMm : 1 / MM_PER_POINT;
  return polygonArea(poly) / perMm ** 2 / 1_000_000;
}

export function toPagePolygon(normalised: readonly Point[], pageSize: PageSizePt | null): Point[] {
  const size = pageSize && pageSize.width > 0 && pageSize.height > 0 ? pageSize : ASSUMED_PAGE_SIZE;
  return normalised.map((p) => ({ x: p.x * size.width, y: p.y * size.height }));
}

function errorStatus(error: unknown): number | undefined {
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status === "number" ? status : undefined;
}

export function createAx1EstimateStore(initialInputs: Ax1Inputs) {
  let inputs = initialInputs;
  let state: Ax1State = INITIAL;
  const listeners = new Set<() => void>();
  let generation = 0;
  let running: AbortController | null = null;
  let measuringTimer: ReturnType<typeof setTimeout> | null = null;
  // The open proposal as it was before each outline gesture, newest last; a drag's mark is
  // taken at its first move, so a press that moves nothing leaves no step to undo.
  let outlineHistory: Ax1Proposal[] = [];
  let dragMark: Ax1Proposal | null = null;

  const set = (patch: Partial<Ax1State>) => {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  };
  const forgetOutlineHistory = () => {
    outlineHistory = [];
    dragMark = null;
  };
  const editable = (proposal: Ax1Proposal | null): proposal is Ax1Proposal => !!proposal && proposal.status !== "measuring";
  /** The proposal with a new outline, its quantities recomputed at the page's scale. */
  const reshaped = (proposal: Ax1Proposal, poly: Point[]): Ax1Proposal => {
    const area = areaSqmOf(poly, inputs.calibration);
    return { ...proposal, poly, area, vol: area * proposal.thickness, edited: true };
  };
  const stopMeasuring = () => {
    if (measuringTimer !== null) clearTimeout(measuringTimer);
    measuringTimer = null;
  };

  const primaryRegion = (analysis: Analysis): AnalysisRegion | undefined =>
    analysis.regions.find((r) => r.id === analysis.primary?.regionId) ?? analysis.regions[0];

  function proposalFor(analysis: Analysis, id: string): Omit<Ax1Proposal, "status" | "edited"> {
    const primary = analysis.primary;
    const main = primaryRegion(analysis);
    const isPrimary = PRIMARY_IDS.has(id) || (!!primary?.regionId && id === primary.regionId);
    const region = isPrimary ? main : analysis.regions.find((r) => r.id === id);
    const thickness = primary?.thicknessM ?? DEFAULT_SLAB_THICKNESS_M;
    const poly = region?.polygon.length
      ? toPagePolygon(region.polygon, inputs.pageSize)
      : toPagePolygon([{ x: 0.1, y: 0.25 }, { x: 0.9, y: 0.25 }, { x: 0.9, y: 0.45 }, { x: 0.1, y: 0.45 }], inputs.pageSize);
    // The proxy's area holds only when it was read from dimension texts; otherwise it was
    // measured at whatever scale the proxy guessed, and the page's calibration decides.
    const fromDimensions = !!region && region.dimensionsUsed.length > 0;
    const proxyArea = isPrimary && primary ? primary.areaSqm : region?.areaSqm;
    const area = fromDimensions && proxyArea !== undefined ? proxyArea : areaSqmOf(poly, inputs.calibration);
    const vol = fromDimensions && isPrimary && primary ? primary.volumeM3 : area * thickness;
    const label = region?.label || main?.label || DEFAULT_LABEL;
    // The proxy's own text names its area; once the area is recomputed it would contradict it.
    const evidence =
      isPrimary && primary && fromDimensions
        ? primary.evidence
        : `${region?.label || "영역"} — 치수 ${region?.dimensionsUsed.join(", ") || "미상"} 기준 면적 ${area.toFixed(1)}㎡`;
    const conf = isPrimary && primary ? primary.confidence : (region?.confidence ?? 0);
    return { regionId: region?.id ?? id, label, poly, area, thickness, vol, conf, evidence };
  }

  return {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setInputs(next: Ax1Inputs): void {
      inputs = next;
    },
    get inputs() {
      return inputs;
    },

    /** Runs one analysis; ignored while one runs. A result that arrives after `reset` is dropped. */
    async analyze(run: AnalysisRun): Promise<void> {
      if (state.analysisStatus === "analyzing") return;
      const mine = ++generation;
      const controller = new AbortController();
      running = controller;
      set({ analysisStatus: "analyzing", analysisError: null });
      try {
        const analysis = await run(controller.signal);
        if (mine !== generation) return;
        set({ analysis, analysisStatus: "ready", detectionVisible: true });
      } catch (error) {
        if (mine !== generation) return;
        if (errorStatus(error) === 503) set({ analysisStatus: "no-credential", analysisError: null });
        else set({ analysisStatus: "error", analysisError: error instanceof Error ? error.message : String(error) });
      } finally {
        if (running === controller) running = null;
      }
    },

    detectedScale(): ScalePreset | null {
      return detectScalePreset(state.analysis?.scale);
    },

    applyScale(): Calibration {
      const preset = detectScalePreset(state.analysis?.scale);
      if (!preset) throw new Error(NO_DETECTED_SCALE);
      return calibrateFromScale(preset);
    },

    detectedRegions(): DetectedRegion[] {
      const analysis = state.analysis;
      if (!analysis || !state.detectionVisible) return [];
      const measured = new Set(state.measurements.map((m) => m.regionId));
      return analysis.regions.filter((r) => !measured.has(r.id)).map((r) => ({ id: r.id, poly: toPagePolygon(r.polygon, inputs.pageSize) }));
    },

    toggleDetection(): void {
      set({ detectionVisible: !state.detectionVisible });
    },

    propose(id: string): void {
      const analysis = state.analysis;
      if (!analysis) return;
      stopMeasuring();
      forgetOutlineHistory();
      const target = proposalFor(analysis, id);
      const proposal: Ax1Proposal = { ...target, status: "measuring", area: 0, vol: 0, edited: false };
      set({ suggestion: proposal, detectionVisible: false });
      measuringTimer = setTimeout(() => {
        measuringTimer = null;
        const current = state.suggestion;
        if (current !== proposal) return;
        set({ suggestion: { ...current, status: "proposed", area: target.area, vol: target.vol } });
      }, MEASURING_DELAY_MS);
    },

    accept(): Ax1Measurement | null {
      const proposal = state.suggestion;
      if (!proposal || proposal.status === "measuring") return null;
      const measurement: Ax1Measurement = {
        id: `m${Date.now()}`,
        regionId: proposal.regionId,
        label: proposal.label,
        poly: proposal.poly,
        area: proposal.area,
        thickness: proposal.thickness,
        vol: proposal.vol,
        evidence: proposal.edited ? inputs.drawnEvidence : proposal.evidence,
        source: "ai",
      };
      forgetOutlineHistory();
      set({
        measurements: [...state.measurements.filter((m) => m.regionId !== proposal.regionId), measurement],
        suggestion: null,
        lastAccepted: measurement,
      });
      return measurement;
    },

    toggleEdit(): void {
      const proposal = state.suggestion;
      if (!proposal || proposal.status === "measuring") return;
      set({ suggestion: { ...proposal, status: proposal.status === "editing" ? "proposed" : "editing" } });
    },

    moveVertex(index: number, point: Point): void {
      const proposal = state.suggestion;
      if (!editable(proposal) || index < 0 || index >= proposal.poly.length) return;
      if (!Number.isFinite(point.x) || !Number.isFinite(point.y)) return;
      if (dragMark) outlineHistory.push(dragMark);
      dragMark = null;
      set({ suggestion: reshaped(proposal, proposal.poly.map((p, i) => (i === index ? { x: point.x, y: point.y } : p))) });
    },

    /** A vertex drag begins: its first move becomes one step of undo. */
    grabVertex(): void {
      dragMark = editable(state.suggestion) ? state.suggestion : null;
    },

    /** A new vertex after `after`, at `point`; one step of undo. */
    insertVertex(after: number, point: Point): void {
      const proposal = state.suggestion;
      if (!editable(proposal) || after < 0 || after >= proposal.poly.length) return;
      if (!Number.isFinite(point.x) || !Number.isFinite(point.y)) return;
      outlineHistory.push(proposal);
      const poly = [...proposal.poly];
      poly.splice(after + 1, 0, { x: point.x, y: point.y });
      set({ suggestion: reshaped(proposal, poly) });
    },

    /** Drops a vertex; an outline keeps at least three. One step of undo. */
    removeVertex(index: number): void {
      const proposal = state.suggestion;
      if (!editable(proposal) || proposal.poly.length <= 3 || index < 0 || index >= proposal.poly.length) return;
      outlineHistory.push(proposal);
      set({ suggestion: reshaped(proposal, proposal.poly.filter((_, i) => i !== index)) });
    },

    /** Undoes the last outline gesture of the open proposal; false when there is none. */
    undoOutline(): boolean {
      const current = state.suggestion;
      const previous = outlineHistory.pop();
      if (!editable(current) || !previous) return false;
      set({ suggestion: { ...previous, status: current.status } });
      return true;
    },

    reject(): void {
      stopMeasuring();
      forgetOutlineHistory();
      set({ suggestion: null });
    },

    removeMeasurement(id: string): void {
      set({ measurements: state.measurements.filter((m) => m.id !== id) });
    },

    /** Back to idle; a running analysis is cancelled and its late answer dropped. */
    reset(): void {
      generation++;
      running?.abort();
      running = null;
      stopMeasuring();
      forgetOutlineHistory();
      set(INITIAL);
    },

    dispose(): void {
      generation++;
      running?.abort();
      stopMeasuring();
      listeners.clear();
    },
  };
}

export type Ax1EstimateStore = ReturnType<typeof createAx1EstimateStore>;
