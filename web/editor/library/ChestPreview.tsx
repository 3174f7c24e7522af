// A tool chest tile's picture in a 0..100 box: a symbol's library drawing, or a template's shape
// by its annotation type in its colours.
import type { ReactElement, SVGProps } from "react";
import { REVIEW_STATUS_STYLES } from "../../markups/reviewStatus";
import type { ChestTool } from "../store/toolChest";
import { fillFromStroke } from "../../markups/palette";
import { symbolById } from "./symbols";
import type { MarkupTemplate } from "./templates";

const ACCENT = "var(--accent-solid)";
const TAG = /<(line|rect|path)\b([^>]*)\/?>/g;
const ATTRIBUTE = /([\w-]+)="([^"]*)"/g;
const camel = (name: string): string => name.replace(/-(\w)/g, (_, c: string) => c.toUpperCase());

/** The library's drawing as elements; a markup's own svgBody is never drawn here. */
function SymbolDrawing({ symbolId }: { symbolId: string }) {
  const symbol = symbolById(symbolId);
  if (!symbol) return null;
  const elements = [...symbol.svgBody.matchAll(TAG)].map(([, tag, attrs], i) => {
    const props: Record<string, string> = {};
    for (const [, name, value] of attrs!.matchAll(ATTRIBUTE)) props[camel(name!)] = value!;
    const Tag = tag as "line" | "rect" | "path";
    return <Tag key={i} {...(props as SVGProps<SVGElement> as object)} />;
  });
  return <>{elements}</>;
}

export interface PreviewPaint {
  color: string;
  fill: string | null;
  width: number;
  dash: string | undefined;
}

export function previewPaint(template: MarkupTemplate): PreviewPaint {
  const style = template.style ?? {};
  const review = template.reviewStatus ? REVIEW_STATUS_STYLES[template.reviewStatus]?.color : null;
  const color = review ?? style.strokeColor ?? style.fontColor ?? ACCENT;
  const fill = style.fillColor ?? (review ? fillFromStroke(review, 0.16) : null);
  const raw = typeof style.strokeWidth === "number" && Number.isFinite(style.strokeWidth) ? style.strokeWidth : 1.5;
  const dash = Array.isArray(style.dashPattern) && style.dashPattern.length > 0 ? style.dashPattern.join(" ") : undefined;
  return { color, fill, width: Math.min(6, Math.max(1, raw)), dash };
}

/** Nine points on an ellipse of 30 × 22 around the centre from the top, joined by bulges. */
function cloudD(): string {
  const points = Array.from({ length: 9 }, (_, i) => {
    const a = -Math.PI / 2 + (i * 2 * Math.PI) / 9;
    return `${(50 + 30 * Math.cos(a)).toFixed(2)} ${(50 + 22 * Math.sin(a)).toFixed(2)}`;
  });
  return `M ${points[0]} ${points.slice(1).map((p) => `A 7 7 0 0 1 ${p}`).join(" ")} A 7 7 0 0 1 ${points[0]} Z`;
}

function TemplateShape({ template }: { template: MarkupTemplate }): ReactElement {
  const { color, fill, width: w, dash } = previewPaint(template);
  const stroke = (width: number) => ({ stroke: color, strokeWidth: width, strokeDasharray: dash, fill: "none" });
  const glyph = (text: string) => (
    <text x={50} y={64} textAnchor="middle" fontSize={46} fontWeight={600} fill={color}>
      {text}
    </text>
  );
  switch (template.annotationType) {
    case "text":
      return glyph("A");
    case "dimension":
      return glyph("↔");
    case "line":
    case "polyline":
    case "length":
      return <polyline points="14,78 40,40 60,58 86,22" {...stroke(2 * w)} strokeLinecap="round" strokeLinejoin="round" />;
    case "arrow":
      return (
        <g {...stroke(2 * w)} strokeLinecap="round" strokeLinejoin="round">
          <line x1={18} y1={74} x2={78} y2={26} />
          <polyline points="56,24 80,24 80,48" />
        </g>
      );
    case "highlight": {
      const opacity = template.style?.fillOpacity ?? 0.32;
      return <rect x={14} y={36} width={72} height={28} fill={template.style?.fillColor ?? fillFromStroke(color, opacity)} />;
    }
    case "oval":
      return <ellipse cx={50} cy={50} rx={32} ry={24} {...stroke(1.5 * w)} fill={fill ?? "none"} />;
    case "cloud":
      return <path d={cloudD()} {...stroke(1.4 * w)} fill={fill ?? "none"} />;
    case "callout":
      return (
        <g {...stroke(1.4 * w)}>
          <line x1={16} y1={80} x2={40} y2={52} />
          <rect x={38} y={24} width={48} height={30} rx={3} fill={fill ?? "none"} />
        </g>
      );
    case "count":
      return (
        <g>
          <circle cx={50} cy={50} r={22} fill={color} />
          <text x={50} y={59} textAnchor="middle" fontSize={26} fontWeight={700} fill="#ffffff">
            1
          </text>
        </g>
      );
    case "area":
    case "measurement":
      return <rect x={18} y={24} width={64} height={52} {...stroke(1.5 * w)} fill={fill ?? fillFromStroke(color, 0.22)} />;
    default:
      return <rect x={20} y={26} width={60} height={48} rx={3} {...stroke(1.5 * w)} fill={fill ?? "none"} />;
  }
}

export function ChestPreview({ tool, className }: { tool: ChestTool; className?: string }) {
  return (
    <svg viewBox="0 0 100 100" className={className} aria-hidden="true" focusable="false">
      {tool.kind === "symbol" ? <SymbolDrawing symbolId={tool.symbolId} /> : <TemplateShape template={tool.template} />}
    </svg>
  );
}
