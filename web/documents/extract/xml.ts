// XML parts of office files parsed under caps: no document type (entity tricks), a bounded
// size and nesting depth. The page's DOMParser; Node tests install one.
import { ArchiveRefused } from "./archive";

export const XML_MAX_CHARS = 32 * 2 ** 20;
export const XML_MAX_DEPTH = 256;

const utf8 = new TextDecoder("utf-8");

export function parseXml(part: Uint8Array | string, name: string): Document {
  const text = typeof part === "string" ? part : utf8.decode(part);
  if (text.length > XML_MAX_CHARS) throw new ArchiveRefused(`${name} is larger than ${XML_MAX_CHARS} characters`);
  if (/<!DOCTYPE/i.test(text)) throw new ArchiveRefused(`${name} declares a document type, which is refused`);
  let doc: Document;
  try {
    doc = new DOMParser().parseFromString(text, "application/xml");
  } catch (error) {
    throw new ArchiveRefused(`${name} is no well-formed XML: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (!doc.documentElement || doc.getElementsByTagName("parsererror").length > 0) throw new ArchiveRefused(`${name} is no well-formed XML`);
  checkDepth(doc.documentElement, name);
  return doc;
}

function checkDepth(root: Element, name: string): void {
  const stack: [Element, number][] = [[root, 1]];
  while (stack.length) {
    const [element, depth] = stack.pop()!;
    if (depth > XML_MAX_DEPTH) throw new ArchiveRefused(`${name} nests deeper than ${XML_MAX_DEPTH} elements`);
    for (const child of childElements(element)) stack.push([child, depth + 1]);
  }
}

export function childElements(element: Element): Element[] {
  const out: Element[] = [];
  for (let node = element.firstChild; node; node = node.nextSibling) if (node.nodeType === 1) out.push(node as Element);
  return out;
}

/** The element's name without its namespace prefix. */
export const localName = (element: Element): string => element.localName ?? element.nodeName.replace(/^.*:/, "");

export const collapseSpace = (text: string): string => text.replace(/\s+/g, " ").trim();
