// The survey's preferences on this device: pin style and add mode per project, the hidden
// panel and the screen's scale. Reads tolerate anything stored; writes tolerate failure.
import { localStore, readObject, readRaw } from "../core/prefs/local-store";

export type PinSize = "s" | "m" | "l";
export type PinShape = "circle" | "square" | "diamond";
export interface SurveyPinStyle {
  size: PinSize;
  shape: PinShape;
  pct?: number;
}

export const DEFAULT_PIN_STYLE: SurveyPinStyle = { size: "m", shape: "circle" };
const SIZE_SCALE: Record<PinSize, number> = { s: 0.7, m: 1, l: 1.4 };
export const PIN_PCT_RANGE = [50, 300] as const;
export const UI_PCT_RANGE = [80, 140] as const;
const SHAPES: readonly string[] = ["circle", "square", "diamond"];

const projectPart = (projectId: string | null) => projectId || "-";
const pinStyleKey = (projectId: string | null) => `nv.surveyPinStyle.v1:${projectPart(projectId)}`;
const addModeKey = (projectId: string | null) => `nv.surveyAddMode.v1:${projectPart(projectId)}`;
const PANEL_KEY = "nv.surveyPanelHidden.v1";
const UI_PCT_KEY = "nv.surveyUiPct.v1";

function write(key: string, value: string): void {
  try {
    localStore()?.setItem(key, value);
  } catch {
    // A full or refused store leaves the preference for this page only.
  }
}

export const clampPinPct = (pct: number) => Math.min(PIN_PCT_RANGE[1], Math.max(PIN_PCT_RANGE[0], Math.round(pct)));

export function loadSurveyPinStyle(projectId: string | null): SurveyPinStyle {
  const o = readObject(pinStyleKey(projectId));
  if (typeof o.shape !== "string" || !SHAPES.includes(o.shape)) return { ...DEFAULT_PIN_STYLE };
  const size: PinSize = o.size === "s" || o.size === "l" ? o.size : "m";
  const style: SurveyPinStyle = { size, shape: o.shape as PinShape };
  if (typeof o.pct === "number" && Number.isFinite(o.pct)) style.pct = clampPinPct(o.pct);
  return style;
}
export const saveSurveyPinStyle = (projectId: string | null, style: SurveyPinStyle) => write(pinStyleKey(projectId), JSON.stringify(style));

/** The balloon's scale: the percentage when set, else the size's step. */
export const pinScaleOf = (style: SurveyPinStyle) => (style.pct !== undefined ? clampPinPct(style.pct) / 100 : SIZE_SCALE[style.size]);

export const loadSurveyAddMode = (projectId: string | null) => readRaw(addModeKey(projectId)) !== "off";
export const saveSurveyAddMode = (projectId: string | null, on: boolean) => write(addModeKey(projectId), on ? "on" : "off");

export const loadSurveyPanelHidden = () => readRaw(PANEL_KEY) === "1";
export const saveSurveyPanelHidden = (hidden: boolean) => write(PANEL_KEY, hidden ? "1" : "0");

/** 80 to 140 in steps of 10; anything else stored reads as 100. */
export function loadSurveyUiPct(): number {
  const n = Number(readRaw(UI_PCT_KEY));
  return Number.isInteger(n) && n % 10 === 0 && n >= UI_PCT_RANGE[0] && n <= UI_PCT_RANGE[1] ? n : 100;
}
export const clampUiPct = (pct: number) => Math.min(UI_PCT_RANGE[1], Math.max(UI_PCT_RANGE[0], Math.round(pct / 10) * 10));
export const saveSurveyUiPct = (pct: number) => write(UI_PCT_KEY, String(clampUiPct(pct)));
