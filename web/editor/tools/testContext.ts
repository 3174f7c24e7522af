import { calibrateFromScale } from "../../markups/calibration";
import type { Markup, Point } from "../../markups/markup";
import type { ToolContext, ToolPointerEvent } from "./types";

export interface FakeCalls {
  added: Markup[];
  moved: [string[], number, number][];
  selected: [string[], boolean][];
  calibrationNeeded: number;
  calibrationInput: unknown[][];
  callout: unknown[][];
  aiRegion: Point[][];
  hints: string[];
}

export interface FakeOptions {
  zoom?: number;
  annotations?: Markup[];
  selectable?: Markup[];
  selectedIds?: string[];
  calibrated?: boolean;
  overrides?: Partial<ToolContext>;
}

/**
 * A tool context over a canvas at the client origin: screen = page × zoom. Selection
 * callbacks update the selected ids, as the controller would.
 */
export function fakeContext(options: FakeOptions = {}): { context: ToolContext; calls: FakeCalls } {
  const zoom = options.zoom ?? 1;
  const calls: FakeCalls = { added: [], moved: [], selected: [], calibrationNeeded: 0, calibrationInput: [], callout: [], aiRegion: [], hints: [] };
  const annotations = options.annotations ?? [];
  let selected = options.selectedIds ?? [];
  const canvas = {
    getBoundingClientRect: () => ({ left: 0, top: 0, width: 1000, height: 1000 }),
    setPointerCapture: () => {},
  } as unknown as HTMLCanvasElement;
  const context: ToolContext = {
    canvas,
    ctx: {} as CanvasRenderingContext2D,
    viewport: { getState: () => ({ zoom, panX: 0, panY: 0 }) },
    calibration: options.calibrated === false ? null : calibrateFromScale("1:100"),
    pageSize: { width: 1000, height: 1000 },
    screenToPdf: (p) => ({ x: p.x / zoom, y: p.y / zoom }),
    pdfToScreen: (p) => ({ x: p.x * zoom, y: p.y * zoom }),
    getPageScreenRect: () => ({ left: 0, top: 0, width: 1000 * zoom, height: 1000 * zoom }),
    onAnnotationAdd: (m) => calls.added.push(m),
    onAnnotationsMove: (ids, dx, dy) => calls.moved.push([ids, dx, dy]),
    onSelect: (ids, additive) => {
      calls.selected.push([ids, additive]);
      selected = additive ? [...new Set([...selected, ...ids])] : ids;
    },
    getAnnotations: () => annotations,
    getSelectableAnnotations: () => options.selectable ?? annotations,
    getPageAnnotations: () => annotations,
    getSelectedIds: () => selected,
    onCalibrationNeeded: () => void calls.calibrationNeeded++,
    onCalibrationInput: (...args) => void calls.calibrationInput.push(args),
    onTextInput: () => {},
    onCalloutInput: (...args) => void calls.callout.push(args),
    onAIMeasureRegion: (corners) => void calls.aiRegion.push(corners),
    getStylePreset: () => null,
    getContentSnap: () => ({ enabled: false, threshold: 128 }),
    getPageImageData: () => null,
    pageRenderScale: 2,
    onStatusHint: (text) => void calls.hints.push(text),
    ...options.overrides,
  };
  return { context, calls };
}

let clock = 0;

/** A pointer event at a client point; each one is 1 s after the last unless a time is given. */
export function pointer(x: number, y: number, extra: Partial<ToolPointerEvent> = {}): ToolPointerEvent {
  clock += 1000;
  return { clientX: x, clientY: y, button: 0, shiftKey: false, pointerId: 1, timeStamp: clock, ...extra };
}

export function lastTime(): number {
  return clock;
}
