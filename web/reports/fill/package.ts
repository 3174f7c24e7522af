// Filling a whole office package: every part the format edits, paragraph edits, renumbered
// chapters once sections were cut, photos into marked pictures, and the package zipped again.
import { zipSync, type Zippable } from "fflate";
import { readArchive } from "../../documents/extract/archive";
import { parseXml } from "../../documents/extract/xml";
import { all, children, first, sibling } from "./dom";
import { parseImageSlotKey, slotPicture } from "./imageSlots";
import { applyEditsToDocument, type ParagraphEdit } from "./paraEdits";
import { fillDocument, partContext, prepareItems } from "./part";
import { blockTable, orderParts, PROFILES, topBlocks, type FillProfile, type OfficeFormat } from "./profile";
import { denumber, headingMark } from "./text";
import { PHOTO_MARK, type FillItem, type FillPhoto } from "./types";
import { ownTexts, paragraphText } from "./write";

export interface PackageFillResult {
  blob: Blob;
  replaced: number;
  total: number;
  paraEditsApplied: number;
}

const utf8 = new TextEncoder();
const IMAGE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const HWPX_UNITS_PER_PIXEL = 75;

function fromBase64(data: string): Uint8Array {
  const text = atob(data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

const tryParse = (bytes: Uint8Array | undefined, name: string): Document | null => {
  if (!bytes) return null;
  try {
    return parseXml(bytes, name);
  } catch {
    return null;
  }
};

const serialize = (doc: Document): Uint8Array => utf8.encode(new XMLSerializer().serializeToString(doc));

const topHeadings = (doc: Document, format: OfficeFormat) =>
  topBlocks(doc.documentElement, format).filter((b) => !blockTable(b) && headingMark(paragraphText(b))?.kind === "digits");

/** The number of the first numbered chapter whose title is a known section. */
function startNumber(docs: readonly Document[], format: OfficeFormat, titles: Set<string>): number | null {
  for (const doc of docs) {
    for (const block of topHeadings(doc, format)) {
      const text = paragraphText(block);
      if (titles.has(denumber(text))) return Number(headingMark(text)!.mark);
    }
  }
  return null;
}

/** Numbers the known chapters from `start` on; nothing when the numbering is ambiguous. */
function renumber(docs: readonly Document[], format: OfficeFormat, titles: Set<string>, start: number): Set<Document> {
  const known: { doc: Document; block: Element }[] = [];
  const unknownSeps = new Set<string>();
  const seps = new Set<string>();
  const seen = new Set<string>();
  for (const doc of docs) {
    for (const block of topHeadings(doc, format)) {
      const text = paragraphText(block);
      const mark = headingMark(text)!;
      if (!titles.has(denumber(text))) {
        unknownSeps.add(mark.sep);
        continue;
      }
      if (seen.has(denumber(text))) return new Set();
      seen.add(denumber(text));
      seps.add(mark.sep);
      known.push({ doc, block });
    }
  }
  if (seps.size !== 1 || unknownSeps.has([...seps][0]!)) return new Set();
  const changed = new Set<Document>();
  known.forEach(({ doc, block }, i) => {
    const t = ownTexts(block).find((x) => (x.textContent ?? "").trim());
    const content = t?.textContent ?? "";
    const renumbered = content.replace(/^(\s*)\d+/, (_m, lead: string) => `${lead}${start + i}`);
    if (t && renumbered !== content) {
      t.textContent = renumbered;
      changed.add(doc);
    }
  });
  return changed;
}

/** The largest size of the photo's shape inside the box, at least 1 × 1. */
function fitted(box: { w: number; h: number }, photo: FillPhoto): { w: number; h: number } {
  const scale = Math.min(box.w / photo.width, box.h / photo.height);
  return { w: Math.max(1, Math.round(photo.width * scale)), h: Math.max(1, Math.round(photo.height * scale)) };
}

// Markers sit on pictures only: HWPX and DOCX pic elements and DOCX drawings.
const marked = (doc: Document) => all(doc.documentElement, "pic").concat(all(doc.documentElement, "drawing")).filter((e) => e.hasAttribute(PHOTO_MARK));
const ext = (photo: FillPhoto) => (photo.format === "png" ? "png" : "jpg");
const maxNumber = (values: Iterable<string | null>, pattern: RegExp) => {
  let max = 0;
  for (const value of values) {
    const n = Number(pattern.exec(value ?? "")?.[1]);
    if (Number.isFinite(n) && n > max) max = n;
  }
  return max;
};

/** DOCX: each marked picture points at a new image relationship, sized to the photo. */
function placeDocxPhotos(files: Map<string, Uint8Array>, docs: Map<string, Document>, changed: Set<string>, photos: readonly (FillPhoto | null)[]): void {
  let nextId = maxNumber([...docs.values()].flatMap((d) => all(d.documentElement, "docPr").concat(all(d.documentElement, "cNvPr")).map((e) => e.getAttribute("id"))), /^(\d+)$/);
  let running = 0;
  const types = new Set<string>();
  for (const name of changed) {
    const doc = docs.get(name)!;
    const pictures = marked(doc);
    if (pictures.length === 0) continue;
    const relsName = name.replace(/([^/]+)$/, "_rels/$1.rels");
    const rels = tryParse(files.get(relsName), relsName);
    if (!rels) continue;
    let rid = maxNumber(children(rels.documentElement).map((r) => r.getAttribute("Id")), /^rId(\d+)$/);
    let used = false;
    for (const picture of pictures) {
      const photo = photos[Number(picture.getAttribute(PHOTO_MARK))];
      const blip = first(picture, "blip");
      if (!photo || !blip) continue;
      const id = `rId${++rid}`;
      const file = `nvphoto_${++running}_${id}.${ext(photo)}`;
      const rel = rels.createElementNS(rels.documentElement.namespaceURI, "Relationship");
      rel.setAttribute("Id", id);
      rel.setAttribute("Type", IMAGE_REL);
      rel.setAttribute("Target", `media/${file}`);
      rels.documentElement.appendChild(rel);
      blip.setAttributeNS(REL_NS, `${blip.lookupPrefix(REL_NS) ?? "r"}:embed`, id);
      const extent = first(picture, "extent");
      const boxes = [extent, ...all(picture, "ext").filter((e) => e.hasAttribute("cx"))].filter((e): e is Element => !!e);
      const box = boxes[0];
      if (box) {
        const size = fitted({ w: Number(box.getAttribute("cx")) || 1, h: Number(box.getAttribute("cy")) || 1 }, photo);
        for (const b of boxes) {
          b.setAttribute("cx", String(size.w));
          b.setAttribute("cy", String(size.h));
        }
      }
      for (const e of all(picture, "docPr").concat(all(picture, "cNvPr"))) e.setAttribute("id", String(++nextId));
      files.set(`word/media/${file}`, photo.bytes);
      types.add(ext(photo));
      used = true;
    }
    if (used) files.set(relsName, serialize(rels));
  }
  if (types.size) addContentTypes(files, types);
}

function addContentTypes(files: Map<string, Uint8Array>, extensions: Set<string>): void {
  const doc = tryParse(files.get("[Content_Types].xml"), "[Content_Types].xml");
  if (!doc) return;
  const root = doc.documentElement;
  const present = new Set(children(root, "Default").map((d) => (d.getAttribute("Extension") ?? "").toLowerCase()));
  for (const extension of extensions) {
    if (present.has(extension)) continue;
    const entry = doc.createElementNS(root.namespaceURI, "Default");
    entry.setAttribute("Extension", extension);
    entry.setAttribute("ContentType", extension === "png" ? "image/png" : "image/jpeg");
    root.insertBefore(entry, root.firstChild);
  }
  files.set("[Content_Types].xml", serialize(doc));
}

const MANIFEST = "Contents/content.hpf";

/** HWPX: each marked picture gets a new binary item in the manifest, sized at 75 units a pixel. */
function placeHwpxPhotos(files: Map<string, Uint8Array>, docs: Map<string, Document>, changed: Set<string>, photos: readonly (FillPhoto | null)[]): void {
  const manifestDoc = tryParse(files.get(MANIFEST), MANIFEST);
  const manifest = manifestDoc && first(manifestDoc.documentElement, "manifest");
  if (!manifestDoc || !manifest) return;
  let next = maxNumber(children(manifest, "item").map((i) => i.getAttribute("id")), /^image(\d+)$/);
  let used = false;
  for (const name of changed) {
    for (const picture of marked(docs.get(name)!)) {
      const photo = photos[Number(picture.getAttribute(PHOTO_MARK))];
      const img = first(picture, "img");
      if (!photo || !img) continue;
      const id = `image${++next}`;
      const href = `BinData/${id}.${ext(photo)}`;
      const like = children(manifest, "item")[0];
      const item = like ? sibling(like, "item") : manifestDoc.createElementNS(manifest.namespaceURI, `${manifest.prefix ? `${manifest.prefix}:` : ""}item`);
      item.setAttribute("id", id);
      item.setAttribute("href", href);
      item.setAttribute("media-type", photo.format === "png" ? "image/png" : "image/jpeg");
      item.setAttribute("isEmbeded", "1");
      manifest.appendChild(item);
      img.setAttribute("binaryItemIDRef", id);
      const size = children(picture, "curSz")[0];
      if (size) {
        const natural = { w: photo.width * HWPX_UNITS_PER_PIXEL, h: photo.height * HWPX_UNITS_PER_PIXEL };
        const box = { w: Number(size.getAttribute("width")) || natural.w, h: Number(size.getAttribute("height")) || natural.h };
        const scale = Math.min(1, box.w / natural.w, box.h / natural.h);
        size.setAttribute("width", String(Math.max(1, Math.round(natural.w * scale))));
        size.setAttribute("height", String(Math.max(1, Math.round(natural.h * scale))));
      }
      files.set(href, photo.bytes);
      used = true;
    }
  }
  if (used) files.set(MANIFEST, serialize(manifestDoc));
}

/** HWPX previews show the unfilled form; they go with their manifest entries. */
function dropPreviews(files: Map<string, Uint8Array>): void {
  const previews = [...files.keys()].filter((name) => name.startsWith("Preview/"));
  if (previews.length === 0) return;
  previews.forEach((name) => files.delete(name));
  const doc = tryParse(files.get(MANIFEST), MANIFEST);
  if (!doc) return;
  const items = all(doc.documentElement, "item").filter((i) => (i.getAttribute("href") ?? "").startsWith("Preview/"));
  items.forEach((i) => i.parentNode?.removeChild(i));
  if (items.length) files.set(MANIFEST, serialize(doc));
}

const COMPRESSED = /\.(png|jpe?g|gif|webp)$/i;

function zipPackage(files: Map<string, Uint8Array>, format: OfficeFormat): Uint8Array {
  const zippable: Zippable = {};
  // HWPX readers want "mimetype" first and stored.
  const mimetype = files.get("mimetype");
  if (format === "hwpx" && mimetype) zippable.mimetype = [mimetype, { level: 0 }];
  // Pictures are compressed already; deflating them again costs time and saves nothing.
  for (const [name, bytes] of files) if (!(name in zippable)) zippable[name] = [bytes, { level: COMPRESSED.test(name) ? 0 : 6 }];
  return zipSync(zippable);
}

/** The first HWPX border fill drawing a slash: the stroke for empty photo cells. */
function slashFillOf(header: Uint8Array | undefined): string | null {
  const doc = tryParse(header, "Contents/header.xml");
  if (!doc) return null;
  const fill = all(doc.documentElement, "borderFill").find((f) => {
    const type = children(f, "slash")[0]?.getAttribute("type");
    return !!type && type !== "NONE";
  });
  return fill?.getAttribute("id") ?? null;
}

/** A photo for one image slot of an HWPX part, keyed as `imageSlotKey` names it. */
export interface SlotPhoto {
  key: string;
  photo: FillPhoto;
}

/** Marks each slot's picture for the photo after the items' ones; gives the parts it marked in. */
function markSlotPhotos(docs: Map<string, Document>, slotPhotos: readonly SlotPhoto[], firstIndex: number): Set<string> {
  const sections = [...docs.keys()];
  const marked = new Set<string>();
  slotPhotos.forEach(({ key }, i) => {
    const address = parseImageSlotKey(key);
    const name = address && sections[address.sec];
    const picture = name ? slotPicture(docs.get(name)!.documentElement, address) : null;
    if (!picture) return;
    picture.setAttribute(PHOTO_MARK, String(firstIndex + i));
    marked.add(name!);
  });
  return marked;
}

export async function fillPackage(
  packageB64: string,
  format: OfficeFormat,
  items: readonly FillItem[],
  options: { sectionTitles?: readonly string[]; paraEdits?: readonly ParagraphEdit[]; slotPhotos?: readonly SlotPhoto[] } = {},
): Promise<PackageFillResult> {
  const profile: FillProfile = PROFILES[format];
  const files = readArchive(fromBase64(packageB64), () => true);
  const titles = options.sectionTitles ?? [];
  const known = new Set(titles.map(denumber).filter(Boolean));
  const slash = format === "hwpx" ? slashFillOf(files.get("Contents/header.xml")) : null;
  const docs = new Map<string, Document>();
  for (const name of orderParts([...files.keys()].filter((n) => profile.parts.test(n)))) {
    const doc = tryParse(files.get(name), name);
    if (doc) docs.set(name, doc);
  }
  const numbered = [...docs].filter(([name]) => profile.numbered.test(name)).map(([, doc]) => doc);
  const start = known.size ? startNumber(numbered, format, known) : null;
  const changed = new Set<string>();
  const applied = new Set<number>();
  let removed = 0;
  let paraEditsApplied = 0;
  for (const [name, doc] of docs) {
    const result = fillDocument(partContext(doc, profile, prepareItems(items), titles, slash));
    const edits = options.paraEdits?.length ? applyEditsToDocument(doc, profile, options.paraEdits) : 0;
    result.applied.forEach((i) => applied.add(i));
    removed += result.removed;
    paraEditsApplied += edits;
    if (result.replaced + result.removed + edits > 0) changed.add(name);
  }
  if (removed > 0 && known.size && start !== null) {
    const renumbered = renumber(numbered, format, known, start);
    for (const [name, doc] of docs) if (renumbered.has(doc)) changed.add(name);
  }
  const photos = items.flatMap((item) => item.photos ?? []);
  if (format === "hwpx" && options.slotPhotos?.length) {
    markSlotPhotos(docs, options.slotPhotos, photos.length).forEach((name) => changed.add(name));
    photos.push(...options.slotPhotos.map((s) => s.photo));
  }
  if (format === "docx") placeDocxPhotos(files, docs, changed, photos);
  if (format === "hwpx") placeHwpxPhotos(files, docs, changed, photos);
  for (const name of changed) {
    const doc = docs.get(name)!;
    for (const element of marked(doc)) element.removeAttribute(PHOTO_MARK);
    files.set(name, serialize(doc));
  }
  if (format === "hwpx") dropPreviews(files);
  const bytes = zipPackage(files, format);
  return { blob: new Blob([bytes.slice().buffer as ArrayBuffer], { type: profile.mime }), replaced: applied.size, total: items.length, paraEditsApplied };
}
