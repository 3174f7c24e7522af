// The estimate flow as the editor sees it: the store's state and its operations.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { Calibration } from "../../markups/calibration";
import { useDictionary } from "../../text/lang";
import type { PageSizePt } from "../types";
import { createAx1EstimateStore, type Ax1EstimateStore } from "./estimateStore";

export function useAx1Estimate(pageSize: PageSizePt | null | undefined, calibration: Calibration | null | undefined) {
  const drawnEvidence = useDictionary().ax1.evidenceDrawn;
  const [store] = useState<Ax1EstimateStore>(() => createAx1EstimateStore({ pageSize: pageSize ?? null, calibration: calibration ?? null, drawnEvidence }));
  store.setInputs({ pageSize: pageSize ?? null, calibration: calibration ?? null, drawnEvidence });
  useEffect(() => () => store.dispose(), [store]);
  const state = useSyncExternalStore(store.subscribe, store.getState, store.getState);
  const width = pageSize?.width;
  const height = pageSize?.height;
  // Derived lists keep their identity between renders, so the canvas repaints only on change.
  const detectedRegions = useMemo(() => store.detectedRegions(), [store, state.analysis, state.detectionVisible, state.measurements, width, height]);
  const detectedScale = useMemo(() => store.detectedScale(), [store, state.analysis]);
  return {
    scaleApplied: !!calibration,
    detectionVisible: state.detectionVisible,
    suggestion: state.suggestion,
    measurements: state.measurements,
    lastAccepted: state.lastAccepted,
    detectedRegions,
    analysis: state.analysis,
    analysisStatus: state.analysisStatus,
    analysisError: state.analysisError,
    detectedScale,
    scaleConfidence: state.analysis?.scaleConfidence ?? 0,
    detectedCount: state.analysis?.regions.length ?? 0,
    analyze: store.analyze,
    applyScale: store.applyScale,
    toggleDetection: store.toggleDetection,
    propose: store.propose,
    accept: store.accept,
    toggleEdit: store.toggleEdit,
    reject: store.reject,
    removeMeasurement: store.removeMeasurement,
    moveVertex: store.moveVertex,
    grabVertex: store.grabVertex,
    insertVertex: store.insertVertex,
    removeVertex: store.removeVertex,
    undoOutline: store.undoOutline,
    reset: store.reset,
  };
}

export type Ax1Estimate = ReturnType<typeof useAx1Estimate>;
