import { PDFArray, PDFDict, PDFName, PDFRef, PDFStream, type PDFDocument, type PDFObject, type PDFPage } from "pdf-lib";
import { loadPdf } from "./loadPdf";

// What a bake added to a page (content streams and resource names) is recorded on
// the page, so the next bake can take it out first and never draws markups twice.
const BAKE_KEY = PDFName.of("NorvaneBake");
const RESOURCE_KINDS = ["Font", "ExtGState", "XObject"] as const;

export interface PageSnapshot {
  contents: Set<string>;
  resources: Map<string, Map<string, PDFName>>;
}

function contentRefs(page: PDFPage): PDFRef[] {
  const raw = page.node.get(PDFName.of("Contents"));
  if (raw instanceof PDFRef) {
    const target = page.doc.context.lookup(raw);
    return target instanceof PDFArray ? refsOf(target) : [raw];
  }
  return raw instanceof PDFArray ? refsOf(raw) : [];
}

function refsOf(array: PDFArray): PDFRef[] {
  return array.asArray().filter((o): o is PDFRef => o instanceof PDFRef);
}

function resourceNames(page: PDFPage, kind: string): Map<string, PDFName> {
  const dict = page.node.Resources()?.lookupMaybe(PDFName.of(kind), PDFDict);
  return new Map((dict?.keys() ?? []).map((k) => [k.asString(), k]));
}

/**
 * Gives the page a resource dictionary of its own (entries still point at the same
 * objects). Pages often share one, inherited or by reference; a bake adding to it
 * would leave every other page naming objects the next bake takes out.
 */
function ownResources(page: PDFPage): void {
  const context = page.doc.context;
  const shared = context.lookupMaybe(page.node.getInheritableAttribute(PDFName.of("Resources")), PDFDict);
  const own = shared ? shared.clone(context) : context.obj({});
  for (const kind of RESOURCE_KINDS) {
    const names = own.lookupMaybe(PDFName.of(kind), PDFDict);
    if (names) own.set(PDFName.of(kind), names.clone(context));
  }
  page.node.set(PDFName.of("Resources"), own);
}

/** Notes what the page holds before a bake, after giving it resources of its own. */
export function snapshotPage(page: PDFPage): PageSnapshot {
  ownResources(page);
  return {
    contents: new Set(contentRefs(page).map(String)),
    resources: new Map(RESOURCE_KINDS.map((kind) => [kind, resourceNames(page, kind)])),
  };
}

/** Records on the page what was added to it since the snapshot. */
export function recordBake(page: PDFPage, before: PageSnapshot): void {
  const added = contentRefs(page).filter((ref) => !before.contents.has(String(ref)));
  if (added.length === 0) return;
  const record: Record<string, PDFObject[]> = { Contents: added };
  for (const kind of RESOURCE_KINDS) {
    const old = before.resources.get(kind);
    record[kind] = [...resourceNames(page, kind)].filter(([key]) => !old?.has(key)).map(([, name]) => name);
  }
  page.node.set(BAKE_KEY, page.doc.context.obj(record));
}

function deleteReachable(doc: PDFDocument, roots: PDFRef[]): void {
  const seen = new Set<string>();
  const visit = (obj: PDFObject | undefined): void => {
    if (obj instanceof PDFRef) {
      if (seen.has(String(obj))) return;
      seen.add(String(obj));
      visit(doc.context.lookup(obj));
      doc.context.delete(obj);
    } else if (obj instanceof PDFDict) {
      for (const [, value] of obj.entries()) visit(value);
    } else if (obj instanceof PDFArray) {
      for (const item of obj.asArray()) visit(item);
    } else if (obj instanceof PDFStream) {
      visit(obj.dict);
    }
  };
  roots.forEach(visit);
}

/** Takes out everything an earlier bake put on the pages; the original content stays as it was. */
export function removePreviousBake(doc: PDFDocument): void {
  const garbage: PDFRef[] = [];
  for (const page of doc.getPages()) {
    const record = page.node.lookupMaybe(BAKE_KEY, PDFDict);
    if (!record) continue;
    const added = new Set(
      (record.lookupMaybe(PDFName.of("Contents"), PDFArray)?.asArray() ?? []).filter((o) => o instanceof PDFRef).map(String),
    );
    const contents = page.node.get(PDFName.of("Contents"));
    const array = contents instanceof PDFArray ? contents : contents instanceof PDFRef ? page.doc.context.lookup(contents) : null;
    if (array instanceof PDFArray) {
      for (let i = array.size() - 1; i >= 0; i--) {
        const item = array.get(i);
        if (item instanceof PDFRef && added.has(String(item))) {
          array.remove(i);
          garbage.push(item);
        }
      }
    }
    const resources = page.node.Resources();
    for (const kind of RESOURCE_KINDS) {
      const dict = resources?.lookupMaybe(PDFName.of(kind), PDFDict);
      for (const name of record.lookupMaybe(PDFName.of(kind), PDFArray)?.asArray() ?? []) {
        if (!(name instanceof PDFName) || !dict) continue;
        const value = dict.get(name);
        if (value instanceof PDFRef) garbage.push(value);
        dict.delete(name);
      }
    }
    page.node.delete(BAKE_KEY);
  }
  deleteReachable(doc, garbage);
}

/**
 * The drawing as it was uploaded: the PDF without what our bakes drew on it, or null when no
 * bake is recorded (or the file is no PDF we could have baked), so the caller keeps its bytes.
 */
export async function unbakedDrawing(bytes: Uint8Array): Promise<Uint8Array | null> {
  let doc: PDFDocument;
  try {
    doc = await loadPdf(bytes.slice());
  } catch {
    return null;
  }
  if (!doc.getPages().some((page) => page.node.has(BAKE_KEY))) return null;
  removePreviousBake(doc);
  return doc.save();
}
