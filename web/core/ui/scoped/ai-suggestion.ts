export interface AiMeasurementSuggestion {
  status?: string;
  confidence: number;
  result: { value: number; unit: string };
  evidence: { label: string; points: readonly unknown[] };
  prompt?: string;
}

export type ConfidenceTone = "ai" | "warn" | "danger";

export function confidenceTone(confidence: number): ConfidenceTone {
  if (confidence >= 0.8) return "ai";
  return confidence >= 0.5 ? "warn" : "danger";
}

export function confidencePercent(confidence: number): number {
  return Math.round(confidence * 100);
}

const FIGURE = new Intl.NumberFormat("ko-KR", { maximumFractionDigits: 2 });
export function formatFigure(value: number): string {
  return FIGURE.format(value);
}
