// Element walking for office XML by local names, whatever prefixes a document uses.
import { localName } from "../../documents/extract/xml";

export { localName };

export function* descendants(root: Element, name: string): Generator<Element> {
  const stack: Element[] = [];
  for (let node = root.lastChild; node; node = node.previousSibling) if (node.nodeType === 1) stack.push(node as Element);
  while (stack.length) {
    const element = stack.pop()!;
    if (localName(element) === name) yield element;
    for (let node = element.lastChild; node; node = node.previousSibling) if (node.nodeType === 1) stack.push(node as Element);
  }
}

export const all = (root: Element, name: string): Element[] => [...descendants(root, name)];
export const first = (root: Element, name: string): Element | null => descendants(root, name).next().value ?? null;

export function children(element: Element, name?: string): Element[] {
  const out: Element[] = [];
  for (let node = element.firstChild; node; node = node.nextSibling) if (node.nodeType === 1 && (!name || localName(node as Element) === name)) out.push(node as Element);
  return out;
}

/** The nearest enclosing element (not the element itself) with one of the names. */
export function closest(element: Element, ...names: string[]): Element | null {
  for (let node = element.parentNode; node && node.nodeType === 1; node = node.parentNode) if (names.includes(localName(node as Element))) return node as Element;
  return null;
}

/**
 * Descendants whose nearest enclosing element named `owner` is `root` itself. The walk stops
 * at nested owners and at each match, so a table's rows are found without entering them.
 */
export function own(root: Element, name: string, owner: string = localName(root)): Element[] {
  const out: Element[] = [];
  const walk = (element: Element) => {
    for (let node = element.firstChild; node; node = node.nextSibling) {
      if (node.nodeType !== 1) continue;
      const local = localName(node as Element);
      if (local === name) out.push(node as Element);
      else if (local !== owner) walk(node as Element);
    }
  };
  walk(root);
  return out;
}

export const attached = (element: Element): boolean => {
  const root = element.ownerDocument?.documentElement;
  for (let node: Node | null = element; node; node = node.parentNode) if (node === root) return true;
  return false;
};

/** The pictures under root: DOCX drawings (not their inner pic), HWPX and PPTX pictures. */
export const pictures = (root: Element): Element[] =>
  all(root, "pic").concat(all(root, "drawing")).filter((p) => localName(p) === "drawing" || !closest(p, "drawing"));

export const remove = (node: Node): void => void node.parentNode?.removeChild(node);

export function insertAfter(node: Node, reference: Node): void {
  reference.parentNode!.insertBefore(node, reference.nextSibling);
}

/** A new element in the namespace and with the prefix of `like`. */
export function sibling(like: Element, name: string): Element {
  const prefix = like.prefix ? `${like.prefix}:` : "";
  return like.ownerDocument.createElementNS(like.namespaceURI, prefix + name);
}

export const nextElement = (element: Element): Element | null => {
  for (let node = element.nextSibling; node; node = node.nextSibling) if (node.nodeType === 1) return node as Element;
  return null;
};
export const previousElement = (element: Element): Element | null => {
  for (let node = element.previousSibling; node; node = node.previousSibling) if (node.nodeType === 1) return node as Element;
  return null;
};

/**
 * A deep copy of a node in its own document. The browser's own nodes clone natively; the XML
 * library used outside the page copies every property of every node when cloning, several
 * times slower than building the copy, and rows of a large table are copied hundreds of times.
 */
export function copyOf<T extends Node>(node: T): T {
  if (typeof Node !== "undefined" && node instanceof Node) return node.cloneNode(true) as T;
  if (node.nodeType === 3) return node.ownerDocument!.createTextNode((node as unknown as Text).data) as unknown as T;
  if (node.nodeType !== 1) return node.cloneNode(true) as T;
  const source = node as unknown as Element;
  const copy = source.ownerDocument.createElementNS(source.namespaceURI, source.tagName);
  for (let i = 0; i < source.attributes.length; i++) {
    const attribute = source.attributes[i]!;
    copy.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
  }
  for (let child = source.firstChild; child; child = child.nextSibling) copy.appendChild(copyOf(child));
  return copy as unknown as T;
}
