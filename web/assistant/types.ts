// What the AI proxy is sent and answers. Polygons and points are fractions 0..1 of the
// page's width and height from its top-left corner; page sizes are in page units.
import type { Point } from "../markups/markup";

export interface PageSizePt {
  width: number;
  height: number;
}

export type SuggestionStatus = "pending" | "accepted" | "edited" | "rejected";

export interface Suggestion {
  id: string;
  status: SuggestionStatus;
  confidence: number;
  prompt?: string;
  result: { value: number; unit: string; valueInSqm: number; displayText: string };
  evidence: { label: string; polygon: Point[]; points: Point[] };
}

/** What the proxy asks for where the page image is too small to read the title block: that part
 *  of the page (fractions 0..1) rendered at the dpi. */
export interface TitleBlockRequest {
  region: { x: number; y: number; width: number; height: number };
  dpi: number;
}

/** Renders the part of the request's page the proxy asks for, as Base64 JPEG. */
export type TitleBlockRenderer = (wanted: TitleBlockRequest) => Promise<string>;

/** A request's page can send its title block when asked; the renderer itself is never sent. */
export interface TitleBlockSource {
  renderTitleBlock?: TitleBlockRenderer;
}

export interface MeasurementRequest extends TitleBlockSource {
  pageImageBase64: string;
  regionPolygon: Point[];
  pageSizePt: PageSizePt;
  userPrompt?: string;
  /** The page's calibration, so the proxy measures at the scale the user set. */
  pdfPointsPerMm?: number;
}

export interface AnalysisRegion {
  id: string;
  label: string;
  polygon: Point[];
  areaSqm: number;
  confidence: number;
  dimensionsUsed: string[];
}

export interface AnalysisPrimary {
  regionId?: string;
  areaSqm: number;
  volumeM3: number;
  thicknessM?: number;
  confidence: number;
  evidence: string;
}

export interface Analysis {
  scale: string;
  scaleConfidence: number;
  regions: AnalysisRegion[];
  primary?: AnalysisPrimary;
}

export interface AnalysisRequest extends TitleBlockSource {
  pageImageBase64: string;
  pageSizePt: PageSizePt;
  pdfPointsPerMm?: number;
}

export interface AnswerLocation {
  point: Point;
  region?: Point[];
  label: string;
}

export interface Answer {
  id: string;
  question: string;
  answer: string;
  confidence: number;
  locations: AnswerLocation[];
  createdAt: Date;
}

export interface QuestionRequest extends TitleBlockSource {
  pageImageBase64: string;
  question: string;
  pageSizePt: PageSizePt;
}

export type FindingStatus = "pending" | "accepted" | "rejected";
export type FindingSeverity = "error" | "warning" | "info";

export interface FindingEvidence {
  summary?: string;
  sources?: { label: string; value: string }[];
  comparison?: string;
}

export interface Finding {
  id: string;
  status: FindingStatus;
  category: string;
  outputType?: string;
  severity: FindingSeverity;
  description: string;
  confidence: number;
  region: Point[];
  evidence?: FindingEvidence;
  ruleId?: string;
  kdsRef?: { clause: string; version: string };
  requiresEngineerReview: boolean | "unknown";
  createdAt: Date;
}

export type ReviewMode = "consistency" | "diff";

export interface ReviewRequest extends TitleBlockSource {
  afterImageBase64: string;
  beforeImageBase64?: string;
  mode: ReviewMode;
  pageSizePt: PageSizePt;
}
