import { readFileSync } from "node:fs";
import { PDFDict, PDFDocument, PDFName, PDFNumber, PDFString, type PDFObject } from "pdf-lib";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Markup, Point } from "../markup";
import { rectPoints, testMarkup } from "../testMarkup";
import { readPageSizes } from "./pages";
import { EncryptedPdfError, PDFSerializer, createMarkupSerializer } from "./serializer";
import { writeMarkupData } from "./markupData";
import { NANUM_SQUARE, encryptPdf, inkIn, makePdf, pixelsDiffering, qpdfProblems, renderGray, type GrayImage } from "../../documents/testPdf";

// Every bake deflates the whole embedded fonts, so a small Korean TrueType font keeps
// the many bakes here quick; the fonts the application serves are baked in browser.test.ts.
const quickFont = new Uint8Array(readFileSync(NANUM_SQUARE));
const serializer = new PDFSerializer({ koreanFontBytes: quickFont, monoFontBytes: quickFont });
const black = { strokeColor: "#000000" };
let n = 0;
const mk = (fields: Partial<Markup>): Markup => testMarkup({ id: `ann_1700000000000_t${n++}`, style: black, ...fields });
const poly = (...pts: [number, number][]): Point[] => pts.map(([x, y]) => ({ x, y }));
const box = (x: number, y: number, w: number, h: number) => ({ x, y, w, h });

async function bake(pdf: Uint8Array, markups: Markup[], using = serializer): Promise<Uint8Array> {
  const out = await using.serialize(pdf, markups);
  expect(qpdfProblems(out)).toBeNull();
  return out;
}

const line = mk({ type: "line", label: "L-1", geometry: { type: "line", points: poly([20, 100], [100, 100]) } });
const koreanText = mk({ type: "text", label: "도면 검토 완료", style: { fontSize: 16 }, geometry: { type: "point", points: poly([220, 110]) } });
const callout = mk({ type: "callout", label: "콜아웃 설명 텍스트입니다 줄바꿈 확인", geometry: { type: "polygon", points: poly([20, 200], [100, 160], [200, 220]) } });
// Its tip lies right of the box, so the leader starts at the box's right edge.
const calloutRight = mk({ type: "callout", geometry: { type: "polygon", points: poly([170, 390], [20, 340], [100, 370]) } });
const lengthMeasurement = mk({ type: "measurement", geometry: { type: "line", points: poly([400, 160], [450, 220], [500, 160]) } });

// One markup of every drawn kind, each with a place on the page where its ink must show.
const drawn: [string, Markup, ReturnType<typeof box>][] = [
  ["rect", mk({ type: "rect", geometry: { type: "rect", points: rectPoints(20, 20, 60, 40) } }), box(18, 30, 4, 20)],
  ["oval", mk({ type: "oval", geometry: { type: "ellipse", points: rectPoints(100, 20, 60, 40) } }), box(98, 37, 4, 6)],
  ["cloud", mk({ type: "cloud", geometry: { type: "polygon", points: rectPoints(180, 20, 80, 40) } }), box(190, 12, 60, 8)],
  ["arrow head", mk({ type: "arrow", geometry: { type: "line", points: poly([280, 60], [340, 20]) } }), box(331, 17, 8, 8)],
  ["highlight", mk({ type: "highlight", style: { fillColor: "rgba(0,0,0,0.8)" }, geometry: { type: "rect", points: rectPoints(360, 20, 60, 40) } }), box(380, 30, 20, 20)],
  ["polyline", mk({ type: "polyline", geometry: { type: "line", points: poly([440, 20], [500, 60], [560, 20]) } }), box(496, 54, 8, 8)],
  ["line", line, box(40, 98, 20, 4)],
  ["Latin line label", line, box(24, 85, 16, 9)],
  ["dimension label in Korean with a tab and an emoji", mk({ type: "dimension", label: "치수\t1200 😀", geometry: { type: "line", points: poly([120, 100], [200, 100]) } }), box(124, 83, 40, 11)],
  ["Korean text", koreanText, box(224, 92, 80, 12)],
  ["Latin text with control characters", mk({ type: "text", label: "TAB\there\u0001\u0085ok", geometry: { type: "point", points: poly([360, 110]) } }), box(364, 95, 50, 9)],
  ["mono Latin text", mk({ type: "text", label: "MONO-1", style: { fontFamily: "mono" }, geometry: { type: "point", points: poly([460, 110]) } }), box(464, 95, 40, 9)],
  ["mono Korean text", mk({ type: "text", label: "고정폭", style: { fontFamily: "mono", fontSize: 14 }, geometry: { type: "point", points: poly([520, 110]) } }), box(524, 93, 36, 11)],
  ["callout leader head", callout, box(20, 196, 8, 8)],
  ["callout text", callout, box(104, 163, 80, 12)],
  ["callout second line", callout, box(104, 178, 40, 12)],
  ["leader of a callout whose tip lies right of its box", calloutRight, box(110, 356, 10, 12)],
  ["Latin callout text with a tab and a control character", mk({ type: "callout", label: "TAB\there\u0001", geometry: { type: "polygon", points: poly([470, 380], [500, 250], [590, 290]) } }), box(504, 254, 30, 11)],
  ["area measurement", mk({ type: "measurement", geometry: { type: "polygon", points: poly([300, 220], [340, 160], [380, 220]) } }), box(330, 218, 20, 4)],
  ["length measurement", lengthMeasurement, box(420, 180, 10, 10)],
  ["accepted AI suggestion", mk({ type: "ai-suggestion", source: "ai", status: "accepted", style: {}, geometry: { type: "rect", points: rectPoints(520, 160, 60, 60) } }), box(518, 180, 4, 20)],
  ["symbol stamp", mk({ type: "rect", payload: { kind: "ks-symbol", svgBody: "<line x1='0' y1='0' x2='100' y2='100' stroke-width='4'/>" }, geometry: { type: "rect", points: rectPoints(20, 260, 60, 60) } }), box(47, 287, 6, 6)],
];
// Stored but never drawn.
const hidden: [string, Markup, ReturnType<typeof box>][] = [
  ["the closing edge of a length measurement", lengthMeasurement, box(425, 157, 50, 5)],
  ["a leader from the left edge of a callout whose tip lies right of its box", calloutRight, box(50, 360, 20, 6)],
  ["a material pin", mk({ type: "material-pin", label: "철근", geometry: { type: "rect", points: rectPoints(200, 300, 40, 40) } }), box(195, 295, 50, 50)],
  ["a pending markup", mk({ type: "rect", status: "pending", geometry: { type: "rect", points: rectPoints(300, 300, 40, 40) } }), box(295, 295, 50, 50)],
  ["a rejected markup", mk({ type: "rect", status: "rejected", geometry: { type: "rect", points: rectPoints(400, 300, 40, 40) } }), box(395, 295, 50, 50)],
];

const everything = [...new Set([...drawn, ...hidden].map(([, m]) => m))];

describe("baking every kind of markup", () => {
  let page: Uint8Array;
  let baked: Uint8Array;
  let image: GrayImage;

  beforeAll(async () => {
    page = await makePdf([{ width: 600, height: 400 }]);
    baked = await bake(page, everything);
    image = renderGray(baked);
  }, 60_000);

  it.each(drawn)("draws the %s", (_name, _markup, where) => {
    expect(inkIn(image, where)).toBeGreaterThan(0);
  });

  it.each(hidden)("does not draw %s", (_name, _markup, where) => {
    expect(inkIn(image, where)).toBe(0);
  });

  it("stores every markup and reads them back equal", async () => {
    const back = await serializer.deserialize(baked);
    expect(back.pdfBytes).toBe(baked);
    expect(back.annotations).toEqual(everything);
    expect(back.annotations[0]!.createdAt).toBeInstanceOf(Date);
    expect(await serializer.deserializeStrict(baked)).toEqual({ annotations: everything, hadData: true });
  });

  it("re-saving a marked PDF draws the markups once and follows removals", async () => {
    const again = await bake(baked, everything);
    expect(pixelsDiffering(renderGray(again), image)).toBe(0);
    expect(again.length).toBeLessThan(baked.length * 1.01);
    const without = await bake(again, everything.filter((m) => m !== koreanText));
    expect(inkIn(renderGray(without), box(224, 92, 80, 12))).toBe(0);
    expect((await serializer.deserialize(without)).annotations).toHaveLength(everything.length - 1);
  }, 60_000);
});

describe("re-saving pages that share their resources", () => {
  async function sharedResourcePdf(how: "inherited" | "referenced"): Promise<Uint8Array> {
    const doc = await PDFDocument.create();
    const pages = [doc.addPage([200, 120]), doc.addPage([200, 120])];
    const shared = doc.context.register(doc.context.obj({ Font: doc.context.obj({}) }));
    for (const page of pages) page.node.set(PDFName.of("Resources"), shared);
    if (how === "inherited") {
      for (const page of pages) page.node.delete(PDFName.of("Resources"));
      doc.catalog.Pages().set(PDFName.of("Resources"), shared);
    }
    return doc.save();
  }

  // Every font a page names must still be there after the earlier bake is taken out.
  async function danglingFonts(bytes: Uint8Array): Promise<string[]> {
    const doc = await PDFDocument.load(bytes);
    return doc.getPages().flatMap((page, i) => {
      const fonts = page.node.Resources()?.lookupMaybe(PDFName.of("Font"), PDFDict);
      return (fonts?.entries() ?? []).filter(([, ref]) => !(doc.context.lookup(ref) instanceof PDFDict)).map(([name]) => `${i}${name}`);
    });
  }

  it.each(["inherited", "referenced"] as const)("keeps every page whole when their resources are %s", async (how) => {
    const labels = [0, 1].flatMap((pageIndex) => [
      mk({ type: "text", label: "Latin", pageIndex, style: { fontSize: 20 }, geometry: { type: "point", points: poly([10, 50]) } }),
      mk({ type: "text", label: "MONO", pageIndex, style: { fontSize: 20, fontFamily: "mono" }, geometry: { type: "point", points: poly([100, 50]) } }),
    ]);
    const once = await bake(await sharedResourcePdf(how), labels);
    const twice = await bake(once, labels);
    expect(await danglingFonts(twice)).toEqual([]);
    for (const page of [0, 1]) expect(pixelsDiffering(renderGray(twice, page), renderGray(once, page))).toBe(0);
  });
});

describe("page geometry", () => {
  // A filled block in the displayed page's top-left corner must land there on any page.
  const block = mk({ type: "rect", style: { strokeColor: "#000000", fillColor: "#000000" }, geometry: { type: "rect", points: rectPoints(10, 10, 50, 30) } });

  it.each([
    [0, undefined, 0],
    [90, undefined, 0],
    [180, undefined, 0],
    [270, undefined, 0],
    [0, [100, 200], 0],
    [90, [-50, 30], 0],
    [270, [100, 200], 0],
    [0, [0, 0], 40],
    [180, [10, 20], 40],
  ] as [number, [number, number] | undefined, number][])(
    "places markups on a page rotated by %s° with its box at %j inside a media margin of %s",
    async (rotate, origin, cropMargin) => {
      const turned = rotate % 180 !== 0;
      const pdf = await makePdf([{ width: turned ? 200 : 300, height: turned ? 300 : 200, rotate, origin, cropMargin }]);
      const image = renderGray(await bake(pdf, [block]));
      expect([image.width, image.height]).toEqual([300, 200]);
      expect(inkIn(image, box(15, 15, 40, 20))).toBe(40 * 20);
      expect(inkIn(image, box(70, 50, 230, 150))).toBe(0);
    },
  );

  it("skips markups of pages the document does not have", async () => {
    const pdf = await makePdf([{ width: 100, height: 100 }]);
    const out = await bake(pdf, [{ ...block, pageIndex: 3 }]);
    expect(inkIn(renderGray(out), box(0, 0, 100, 100))).toBe(0);
    expect((await serializer.deserialize(out)).annotations).toHaveLength(1);
  });

  it("reads page sizes and normalised rotations", async () => {
    const pdf = await makePdf([{ width: 100, height: 200, rotate: -90 }, { width: 50, height: 60, rotate: 450 }, { width: 10, height: 20, origin: [5, 5] }]);
    expect(await readPageSizes(pdf)).toEqual([
      { width: 100, height: 200, rotation: 270 },
      { width: 50, height: 60, rotation: 90 },
      { width: 10, height: 20, rotation: 0 },
    ]);
    const empty = await (await PDFDocument.create()).save({ addDefaultPage: false });
    await expect(readPageSizes(empty)).rejects.toThrow("PDF has no pages");
  });
});

describe("fonts", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it("stores a Korean label it cannot draw without the font, and warns", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const text = mk({ type: "text", label: "한글", style: { fontSize: 30 }, geometry: { type: "point", points: poly([10, 50]) } });
    const frame = mk({ type: "rect", geometry: { type: "rect", points: rectPoints(60, 60, 20, 20) } });
    const out = await bake(await makePdf([{ width: 100, height: 100 }]), [text, frame], new PDFSerializer({ fontUrl: "/missing.ttf" }));
    expect(warn).toHaveBeenCalledWith("[PDFSerializer] Korean font unavailable; non-Latin labels will be skipped.");
    const image = renderGray(out);
    expect(inkIn(image, box(10, 15, 60, 30))).toBe(0);
    expect(inkIn(image, box(58, 60, 4, 20))).toBeGreaterThan(0);
    expect((await serializer.deserialize(out)).annotations.map((m) => m.label)).toEqual(["한글", undefined]);
  });

  it("embeds no font for labels that are not drawn, so re-saving does not grow the file", async () => {
    const pdf = await makePdf([{ width: 100, height: 100 }]);
    const offPage = mk({ type: "text", label: "없는 쪽", pageIndex: 4, geometry: { type: "point", points: poly([10, 10]) } });
    const pointless = mk({ type: "callout", label: "점 부족", geometry: { type: "polygon", points: poly([10, 10]) } });
    const once = await bake(pdf, [offPage, pointless]);
    const twice = await bake(once, [offPage, pointless]);
    expect(once.length).toBeLessThan(pdf.length + 10_000);
    expect(twice.length).toBeLessThan(once.length + 1_000);
    expect((await serializer.deserialize(twice)).annotations).toEqual([offPage, pointless]);
  });

  it("downloads a font once per URL and reports a failed download", async () => {
    const bytes = new Uint8Array([0, 1, 0, 0, 7]);
    const fetchFont = vi.fn(async (url: string) => (url.endsWith("ok.ttf") ? new Response(bytes) : new Response("", { status: 500 })));
    vi.stubGlobal("fetch", fetchFont);
    const s = new PDFSerializer({ fontUrl: "/fonts/ok.ttf", monoFontUrl: "/fonts/broken.ttf" });
    const [a, b] = await Promise.all([s.loadFontBytes(), s.loadFontBytes()]);
    expect(a).toEqual(bytes);
    expect(b).toBe(a);
    expect(await new PDFSerializer({ fontUrl: "/fonts/ok.ttf" }).loadFontBytes()).toBe(a);
    expect(fetchFont).toHaveBeenCalledTimes(1);
    await expect(s.loadMonoFontBytes()).rejects.toThrow("Font fetch failed 500: /fonts/broken.ttf");
  });

  it("the application's serializer asks for the fonts it serves", async () => {
    const fetchFont = vi.fn(async () => new Response("", { status: 404 }));
    vi.stubGlobal("fetch", fetchFont);
    const s = createMarkupSerializer();
    await expect(s.loadFontBytes()).rejects.toThrow("/fonts/NanumGothic-Regular.ttf");
    await expect(s.loadMonoFontBytes()).rejects.toThrow("/fonts/NanumGothicCoding-Regular.ttf");
  });
});

describe("stored markup data", () => {
  async function pdfWithData(value: string | PDFObject | null): Promise<Uint8Array> {
    const doc = await PDFDocument.create();
    doc.addPage([50, 50]);
    if (value !== null) doc.catalog.set(PDFName.of("NorvaneData"), typeof value === "string" ? PDFString.of(value) : value);
    return doc.save();
  }
  const b64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
  const valid = { ...JSON.parse(JSON.stringify(testMarkup({ label: "유효" }))) };

  it("reads back thousands of markups", async () => {
    const many = Array.from({ length: 3000 }, (_, i) => testMarkup({ id: `ann_${i}`, label: `기둥 ${i}` }));
    const doc = await PDFDocument.create();
    doc.addPage([50, 50]);
    writeMarkupData(doc, many);
    expect((await serializer.deserializeStrict(await doc.save())).annotations).toEqual(many);
  });

  it("reads nothing from a PDF without data", async () => {
    const pdf = await pdfWithData(null);
    expect((await serializer.deserialize(pdf)).annotations).toEqual([]);
    expect(await serializer.deserializeStrict(pdf)).toEqual({ annotations: [], hadData: false });
    const notText = await pdfWithData(PDFNumber.of(7));
    expect((await serializer.deserialize(notText)).annotations).toEqual([]);
    expect(await serializer.deserializeStrict(notText)).toEqual({ annotations: [], hadData: true });
  });

  it.each([
    ["invalid Base64", "@@not base64@@"],
    ["invalid JSON", b64("[{")],
    ["invalid UTF-8", btoa("\xff\xfe[]")],
  ])("reads nothing from %s, and the strict read fails", async (_name, value) => {
    const pdf = await pdfWithData(value);
    expect((await serializer.deserialize(pdf)).annotations).toEqual([]);
    await expect(serializer.deserializeStrict(pdf)).rejects.toThrow();
  });

  it("keeps only records that pass validation", async () => {
    const pdf = await pdfWithData(b64(JSON.stringify([valid, { ...valid, id: 7 }, { ...valid, geometry: { points: [{ x: "1", y: 2 }] } }, "x"])));
    const { annotations } = await serializer.deserializeStrict(pdf);
    expect(annotations.map((m) => m.label)).toEqual(["유효"]);
    expect((await serializer.deserializeStrict(await pdfWithData(b64('{"not":"a list"}')))).annotations).toEqual([]);
  });

  it("stores published markups without their publication keys", async () => {
    const published = testMarkup({ author: "u1", visibility: "published", payload: { kind: "collab", serverId: "row-9", markupId: "m" } });
    const plain = testMarkup({ id: "ann_2_b", payload: { kind: "collab", authorColor: "#22C55E" } });
    const odd = testMarkup({ id: "ann_3_c", payload: "written by an older client" as unknown as Markup["payload"] });
    const out = await serializer.serializePublished(await pdfWithData(null), [published, plain, odd]);
    const [a, b, c] = (await serializer.deserialize(out)).annotations;
    expect(c).toEqual(odd);
    expect(a).not.toHaveProperty("author");
    expect(a).not.toHaveProperty("visibility");
    expect(a!.payload).toEqual({ kind: "collab" });
    expect(b).toEqual(plain);
  });
});

describe("protected and broken input", () => {
  it("refuses an encrypted PDF with a clear error, and reads no markups from it", async () => {
    const encrypted = encryptPdf(await makePdf([{ width: 100, height: 80 }]));
    const markups = [mk({ type: "rect", geometry: { type: "rect", points: rectPoints(1, 1, 5, 5) } })];
    await expect(serializer.serialize(encrypted, markups)).rejects.toBeInstanceOf(EncryptedPdfError);
    await expect(serializer.deserializeStrict(encrypted)).rejects.toBeInstanceOf(EncryptedPdfError);
    expect((await serializer.deserialize(encrypted)).annotations).toEqual([]);
    await expect(readPageSizes(encrypted)).rejects.toBeInstanceOf(EncryptedPdfError);
  });

  it("fails to bake bytes that are no PDF", async () => {
    await expect(serializer.serialize(new TextEncoder().encode("hello"), [])).rejects.toThrow();
    expect((await serializer.deserialize(new Uint8Array([1, 2, 3]))).annotations).toEqual([]);
  });
});
