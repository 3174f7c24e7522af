// Lines of an HWPX section: paragraphs as lines, tables as one line per non-empty row with
// the cells joined by " | ", nested tables after the rows that hold them.
import { childElements, collapseSpace, localName } from "./xml";

export function owpmlLines(root: Element): string[] {
  const lines: string[] = [];
  let current = "";
  const endLine = () => {
    const line = collapseSpace(current);
    if (line) lines.push(line);
    current = "";
  };
  const table = (tbl: Element) => {
    const nested: Element[] = [];
    for (const row of descendantsOutsideTables(tbl, "tr")) {
      const cells = descendantsOutsideTables(row, "tc").map((cell) => {
        nested.push(...descendantsOutsideTables(cell, "tbl"));
        return collapseSpace(descendantsOutsideTables(cell, "t").map((t) => t.textContent ?? "").join(""));
      });
      if (cells.some((cell) => cell !== "")) lines.push(cells.join(" | "));
    }
    for (const inner of nested) table(inner);
  };
  const walk = (element: Element) => {
    for (const child of childElements(element)) {
      const name = localName(child);
      if (name === "tbl") {
        endLine();
        table(child);
      } else if (name === "t") current += child.textContent ?? "";
      else if (name === "p") {
        endLine();
        walk(child);
        endLine();
      } else walk(child);
    }
  };
  walk(root);
  endLine();
  return lines;
}

/** Descendants named `name` that lie in no table nested below `from` (asked for tables, the
 *  outermost ones). */
function descendantsOutsideTables(from: Element, name: string): Element[] {
  const found: Element[] = [];
  const visit = (element: Element) => {
    for (const child of childElements(element)) {
      const childName = localName(child);
      if (childName === name) found.push(child);
      else if (childName !== "tbl") visit(child);
    }
  };
  visit(from);
  return found;
}
