import type { MarkupStyle } from "../../markups/markup";
import type { ReviewStatus } from "../../markups/reviewStatus";
import { fillFromStroke } from "../../markups/palette";

export interface MarkupTemplate {
  annotationType: string;
  style: MarkupStyle;
  label?: string;
  reviewStatus?: ReviewStatus;
  subject?: string;
  countSubject?: string;
}

export interface TemplateTool {
  id: string;
  name: string;
  kind: "markup-template";
  builtin?: boolean;
  template: MarkupTemplate;
  /** Recent list only. */
  hotkey?: string;
}

export interface TemplateSet {
  id: string;
  name: string;
  description: string;
  builtin: true;
  tools: TemplateTool[];
}

export type TemplateKind = "cloud" | "callout" | "oval" | "highlight" | "text" | "arrow" | "length" | "rect" | "count" | "area";

export interface TemplateDefinition {
  key: string;
  name: string;
  kind: TemplateKind;
  color: string;
  width?: number;
  dash?: number[];
  fill?: string;
  fillOpacity?: number;
  fontSize?: number;
  label?: string;
  reviewStatus?: ReviewStatus;
  subject?: string;
  countSubject?: string;
}

const C = {
  revisionRed: "#DC2626",
  amber: "#D97706",
  blue: "#2563EB",
  purple: "#7C3AED",
  approvedGreen: "#0e9f6e",
  cyan: "#0891B2",
  indigo: "#4F46E5",
  pink: "#DB2777",
} as const;

export function templateStyle(definition: TemplateDefinition): MarkupStyle {
  const style: MarkupStyle = { strokeColor: definition.color, strokeWidth: definition.width ?? 1.5 };
  if (definition.kind === "highlight") {
    const opacity = definition.fillOpacity ?? 0.3;
    style.fillColor = definition.fill ?? fillFromStroke(definition.color, opacity);
    style.fillOpacity = opacity;
  } else if (definition.kind === "text" || definition.kind === "callout") {
    style.fontColor = definition.color;
    style.fontSize = definition.fontSize ?? 14;
    if (definition.fill !== undefined) style.fillColor = definition.fill;
  } else {
    if (definition.fill !== undefined) style.fillColor = definition.fill;
    if (definition.fontSize !== undefined) style.fontSize = definition.fontSize;
  }
  if (definition.dash && definition.dash.length > 0) style.dashPattern = [...definition.dash];
  return style;
}

export function templateTool(setKey: string, definition: TemplateDefinition): TemplateTool {
  const template: MarkupTemplate = { annotationType: definition.kind, style: templateStyle(definition) };
  if (definition.label !== undefined) template.label = definition.label;
  if (definition.reviewStatus !== undefined) template.reviewStatus = definition.reviewStatus;
  if (definition.subject !== undefined) template.subject = definition.subject;
  const countSubject = definition.countSubject ?? (definition.kind === "count" ? definition.subject : undefined);
  if (countSubject !== undefined) template.countSubject = countSubject;
  return { id: `set:${setKey}:${definition.key}`, name: definition.name, kind: "markup-template", builtin: true, template };
}

const DASH = [4, 3];

const SETS: { key: string; name: string; description: string; tools: TemplateDefinition[] }[] = [
  {
    key: "architect",
    name: "Architect review",
    description: "Design review — revision requests · approvals · highlights",
    tools: [
      { key: "rev-cloud", name: "Revision cloud", kind: "cloud", color: C.revisionRed, width: 1.75, dash: DASH },
      { key: "rev-callout", name: "Revision request", kind: "callout", color: C.revisionRed, label: "수정요청", width: 1.5 },
      { key: "approve", name: "Approval check", kind: "oval", color: C.approvedGreen, width: 2, reviewStatus: "approved" },
      { key: "highlight", name: "Highlight (yellow)", kind: "highlight", color: "#EAB308", fillOpacity: 0.32 },
      { key: "note", name: "Review note", kind: "text", color: C.revisionRed, fontSize: 14 },
    ],
  },
  {
    key: "structural",
    name: "Structural review",
    description: "Structural engineer review — confirmations · dimension checks",
    tools: [
      { key: "cloud", name: "Structural cloud", kind: "cloud", color: C.purple, width: 1.75, dash: DASH },
      { key: "confirm-arrow", name: "Confirm arrow", kind: "arrow", color: C.blue, width: 2 },
      { key: "dim-check", name: "Dimension check", kind: "length", color: C.purple, width: 2, subject: "구조 치수" },
      { key: "callout", name: "Structural callout", kind: "callout", color: C.purple, label: "구조검토", width: 1.5 },
      { key: "note", name: "Structural note", kind: "text", color: C.purple, fontSize: 14 },
    ],
  },
  {
    key: "contractor",
    name: "Contractor review",
    description: "Contractor review — site confirmation · field highlights",
    tools: [
      { key: "cloud", name: "Construction cloud", kind: "cloud", color: C.amber, width: 1.75, dash: DASH },
      { key: "site-callout", name: "Site confirmation", kind: "callout", color: C.amber, label: "시공확인", width: 1.5 },
      { key: "highlight", name: "Field highlight (orange)", kind: "highlight", color: C.amber, fillOpacity: 0.3 },
      { key: "approve", name: "Construction approval", kind: "oval", color: C.approvedGreen, width: 2, reviewStatus: "approved" },
      { key: "rework", name: "Rework (rejected)", kind: "rect", color: C.revisionRed, width: 1.75, reviewStatus: "rejected" },
    ],
  },
  {
    key: "mep",
    name: "MEP review",
    description: "MEP review — column · lighting · outlet counts",
    tools: [
      { key: "count-column", name: "Column count", kind: "count", color: C.purple, subject: "기둥" },
      { key: "count-light", name: "Lighting count", kind: "count", color: C.amber, subject: "조명" },
      { key: "count-outlet", name: "Outlet count", kind: "count", color: C.cyan, subject: "콘센트" },
      { key: "route-arrow", name: "Pipe route", kind: "arrow", color: C.indigo, width: 2 },
      { key: "callout", name: "MEP note", kind: "callout", color: C.cyan, label: "설비확인", width: 1.5 },
    ],
  },
  {
    key: "measure",
    name: "General measurement",
    description: "Take-off — area · length · count",
    tools: [
      { key: "area-floor", name: "Floor area", kind: "area", color: C.blue, width: 1.75, subject: "바닥 마감" },
      { key: "area-wall", name: "Wall area", kind: "area", color: C.amber, width: 1.75, subject: "벽체" },
      { key: "length-run", name: "Length", kind: "length", color: C.pink, width: 2, subject: "길이" },
      { key: "count-generic", name: "Quantity count", kind: "count", color: C.indigo, subject: "수량" },
      { key: "highlight", name: "Measured-area highlight", kind: "highlight", color: C.cyan, fillOpacity: 0.28 },
    ],
  },
];

export const BUILTIN_TEMPLATE_SETS: readonly TemplateSet[] = SETS.map((set) => ({
  id: `builtin:${set.key}`,
  name: set.name,
  description: set.description,
  builtin: true,
  tools: set.tools.map((definition) => templateTool(set.key, definition)),
}));
