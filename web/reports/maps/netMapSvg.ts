// A survey net map as SVG: the drawing centred on the A4 map page (turned when it lies
// landscape), its numbered pins with leader lines or hatching at a fixed page size, and the
// map's title along the left edge.
import { hatchLines, leaderLineGeometry, rayBoxIntersection, SURVEY_MAP_PAGE, type Segment } from "../../survey/plan/geometry";
import type { NetMap, NetMapPin, Point } from "../sections/types";

export interface NetMapDrawing {
  href: string;
  width: number;
  height: number;
}

export interface NetMapLayout {
  /** Degrees the drawing is turned by on the page. */
  turn: 0 | -90;
  scale: number;
}

const PIN = { red: "#FF0000", blue: "#0050FF", radius: 12.5, stroke: 2.5, font: 15, headLength: 11, headWidth: 9, hatchBorder: 2.5, hatchLine: 1, hatchSpacing: 10 };
const TITLE = { x: 133, fromBottom: 71, size: 32, colour: "#FF0000" };
export const MAP_FONT_FAMILY = "Pretendard, -apple-system, sans-serif";

export const NET_MAP_RENDER_SCALE = 200 / 72;

/** How a drawing of this size sits on the map page: never enlarged. */
export function netMapLayout(width: number, height: number): NetMapLayout {
  const { width: pw, height: ph } = SURVEY_MAP_PAGE;
  const turn = width > height && pw < ph ? -90 : 0;
  const [w, h] = turn ? [height, width] : [width, height];
  return { turn, scale: Math.min(1, pw / w, ph / h) };
}

/** The scale a PDF page of this size in points is rendered at: the one that fills the map page, at most 200 dpi. */
export function drawingRenderScale(width: number, height: number): number {
  return netMapLayout(width * NET_MAP_RENDER_SCALE, height * NET_MAP_RENDER_SCALE).scale * NET_MAP_RENDER_SCALE;
}

const escapeXml = (text: string) =>
  text.replace(/[<>&"']/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;", "'": "&apos;" })[c]!);
const n = (v: number) => String(Math.round(v * 100) / 100);
const line = ({ from, to }: Segment, width: number, colour: string) =>
  `<line x1="${n(from.x)}" y1="${n(from.y)}" x2="${n(to.x)}" y2="${n(to.y)}" stroke="${colour}" stroke-width="${n(width)}"/>`;

function pinSvg(pin: NetMapPin, drawing: NetMapDrawing, scale: number): string {
  const colour = pin.tone === "new" ? PIN.blue : PIN.red;
  const size = (v: number) => v / scale;
  const at = (p: Point) => ({ x: p.x * drawing.width, y: p.y * drawing.height });
  const balloon = at(pin.balloon);
  const radius = size(PIN.radius);
  const parts: string[] = [];
  if (pin.mark === "hatch" && pin.hatch) {
    const [x0, y0, x1, y1] = [pin.hatch.x0 * drawing.width, pin.hatch.y0 * drawing.height, pin.hatch.x1 * drawing.width, pin.hatch.y1 * drawing.height];
    parts.push(`<rect x="${n(x0)}" y="${n(y0)}" width="${n(x1 - x0)}" height="${n(y1 - y0)}" fill="none" stroke="${colour}" stroke-width="${n(size(PIN.hatchBorder))}"/>`);
    for (const hatch of hatchLines(x0, y0, x1, y1, size(PIN.hatchSpacing))) parts.push(line(hatch, size(PIN.hatchLine), colour));
    const meet = rayBoxIntersection(balloon, x0, y0, x1, y1);
    if (meet && Math.hypot(meet.x - balloon.x, meet.y - balloon.y) > radius) {
      const d = Math.hypot(meet.x - balloon.x, meet.y - balloon.y);
      const edge = { x: balloon.x + ((meet.x - balloon.x) / d) * radius, y: balloon.y + ((meet.y - balloon.y) / d) * radius };
      parts.push(line({ from: edge, to: meet }, size(PIN.stroke), colour));
    }
  } else {
    const leader = leaderLineGeometry(balloon, at(pin.anchor), radius, size(PIN.headLength), size(PIN.headWidth) / 2, pin.mark === "reverse" ? "reverse" : "arrow");
    if (leader) {
      parts.push(line(leader, size(PIN.stroke), colour));
      parts.push(`<polygon points="${leader.head.map((p) => `${n(p.x)},${n(p.y)}`).join(" ")}" fill="${colour}"/>`);
    }
  }
  parts.push(`<circle cx="${n(balloon.x)}" cy="${n(balloon.y)}" r="${n(radius)}" fill="#FFFFFF" stroke="${colour}" stroke-width="${n(size(PIN.stroke))}"/>`);
  parts.push(
    `<text x="${n(balloon.x)}" y="${n(balloon.y)}" fill="${colour}" font-size="${n(size(PIN.font))}" font-weight="bold" text-anchor="middle" dominant-baseline="central">${escapeXml(pin.no)}</text>`,
  );
  return `<g data-pin="${escapeXml(pin.no)}">${parts.join("")}</g>`;
}

/** The map as an SVG document; `fontCss` may bring the map font's face along, since an SVG drawn as an image loads nothing else. */
export function netMapSvg(map: NetMap, drawing: NetMapDrawing, fontCss = ""): string {
  const { width: pw, height: ph } = SURVEY_MAP_PAGE;
  const { turn, scale } = netMapLayout(drawing.width, drawing.height);
  const place = `translate(${n(pw / 2)} ${n(ph / 2)}) rotate(${turn}) scale(${scale}) translate(${n(-drawing.width / 2)} ${n(-drawing.height / 2)})`;
  const titleY = ph - TITLE.fromBottom;
  return [
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${pw}" height="${ph}" viewBox="0 0 ${pw} ${ph}" font-family="${MAP_FONT_FAMILY}">`,
    fontCss ? `<style>${fontCss}</style>` : "",
    `<rect width="${pw}" height="${ph}" fill="#FFFFFF"/>`,
    `<g transform="${place}">`,
    `<image href="${escapeXml(drawing.href)}" x="0" y="0" width="${drawing.width}" height="${drawing.height}" preserveAspectRatio="none"/>`,
    ...map.pins.map((pin) => pinSvg(pin, drawing, scale)),
    `</g>`,
    `<text x="${TITLE.x}" y="${titleY}" transform="rotate(-90 ${TITLE.x} ${titleY})" fill="${TITLE.colour}" font-size="${TITLE.size}" font-weight="bold">${escapeXml(map.title)}</text>`,
    `</svg>`,
  ].join("");
}
