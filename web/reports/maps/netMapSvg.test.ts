// @vitest-environment node
// The net map's layout read back from its SVG: the drawing turned and fitted, pins keeping
// their page size whatever the drawing's scale.
import { DOMParser } from "@xmldom/xmldom";
import { describe, expect, it } from "vitest";
import type { NetMap } from "../sections/types";
import { drawingRenderScale, netMapLayout, netMapSvg } from "./netMapSvg";

const map = (pins: NetMap["pins"], title = "지하1층 <A&B> 결함조사"): NetMap => ({ zone: "A", title, caption: "[도면 3.2.1] 외관 조사망도-1", width: 1654, height: 2339, pins });

function parse(svg: string) {
  const doc = new DOMParser().parseFromString(svg, "image/svg+xml");
  const all = (name: string) => Array.from(doc.getElementsByTagName(name));
  return { doc, all, group: all("g")[0]! };
}

const scaleOf = (transform: string) => Number(/scale\(([\d.]+)\)/.exec(transform)![1]);

describe("net map SVG", () => {
  it("renders a PDF page at the scale that fills the map page, never above 200 dpi", () => {
    const a1 = drawingRenderScale(2384, 1684);
    expect(Math.round(2384 * a1) * Math.round(1684 * a1)).toBeLessThanOrEqual(1654 * 2339 * 1.01);
    expect(drawingRenderScale(842, 1191)).toBeCloseTo(Math.min(1654 / 842, 2339 / 1191), 5);
    expect(drawingRenderScale(100, 140)).toBeCloseTo(200 / 72, 5);
  });

  it("turns a landscape A1 drawing by −90° and keeps the pins' page size", () => {
    const drawing = { href: "data:image/jpeg;base64,AA==", width: 7016, height: 4961 };
    const layout = netMapLayout(drawing.width, drawing.height);
    expect(layout.turn).toBe(-90);
    expect(layout.scale).toBeCloseTo(Math.min(1654 / 4961, 2339 / 7016), 6);
    const { all, group } = parse(netMapSvg(map([{ no: "1", balloon: { x: 0.2, y: 0.2 }, anchor: { x: 0.5, y: 0.5 } }]), drawing));
    const transform = group.getAttribute("transform")!;
    expect(transform).toMatch(/^translate\(827 1169\.5\) rotate\(-90\) scale\([\d.]+\) translate\(-3508 -2480\.5\)$/);
    const circle = all("circle")[0]!;
    expect(Number(circle.getAttribute("r")) * scaleOf(transform)).toBeCloseTo(12.5, 1);
    expect(Number(circle.getAttribute("cx"))).toBeCloseTo(0.2 * 7016, 1);
    expect(all("line")).toHaveLength(1);
    expect(all("polygon")).toHaveLength(1);
  });

  it("leaves a portrait drawing unturned and unscaled, escapes texts and draws the title along the left edge", () => {
    const { all, group } = parse(netMapSvg(map([{ no: "<2>", balloon: { x: 0.5, y: 0.5 }, anchor: { x: 0.505, y: 0.505 } }]), { href: "x", width: 1000, height: 1400 }));
    expect(group.getAttribute("transform")).toBe("translate(827 1169.5) rotate(0) scale(1) translate(-500 -700)");
    const [number, title] = all("text");
    expect(number!.textContent).toBe("<2>");
    expect(title!.textContent).toBe("지하1층 <A&B> 결함조사");
    expect(title!.getAttribute("transform")).toBe("rotate(-90 133 2268)");
    // Within radius + head length of its anchor: balloon only, no leader.
    expect(all("line")).toHaveLength(0);
    expect(all("polygon")).toHaveLength(0);
  });

  it("draws a hatch mark's rectangle, hatching and the line from the balloon to the rectangle", () => {
    const pins: NetMap["pins"] = [{ no: "3", balloon: { x: 0.1, y: 0.1 }, anchor: { x: 0.5, y: 0.5 }, mark: "hatch", hatch: { x0: 0.4, y0: 0.4, x1: 0.6, y1: 0.6 }, tone: "new" }];
    const { all } = parse(netMapSvg(pins.length ? map(pins) : map([]), { href: "x", width: 1000, height: 1000 }));
    const rect = all("rect")[1]!;
    expect([rect.getAttribute("x"), rect.getAttribute("width"), rect.getAttribute("stroke")]).toEqual(["400", "200", "#0050FF"]);
    const lines = all("line");
    expect(lines.length).toBe(39 + 1);
    const leader = lines.at(-1)!;
    expect([Number(leader.getAttribute("x2")), Number(leader.getAttribute("y2"))]).toEqual([400, 400]);
    expect(all("polygon")).toHaveLength(0);
  });
});
