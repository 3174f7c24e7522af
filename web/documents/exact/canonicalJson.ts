import { canonicalJsonText, summaryHashOfJsonText } from "./engineWasm";

function kindName(value: unknown): string {
  return typeof value;
}

// Only the JavaScript-side questions are answered here (which kinds of value may
// appear); sorting, number formatting and escaping happen in the engine.
function plainCopy(value: unknown, seen: Set<object>): unknown {
  if (value === null || typeof value === "boolean" || typeof value === "string") return value;
  if (typeof value === "number") {
    if (!Number.isFinite(value)) throw new TypeError("canonical JSON does not allow non-finite numbers");
    return value;
  }
  if (typeof value !== "object") throw new TypeError(`canonical JSON does not allow ${kindName(value)}`);
  if (seen.has(value)) throw new TypeError("canonical JSON does not allow circular structures");
  seen.add(value);
  try {
    if (Array.isArray(value)) {
      const items: unknown[] = [];
      for (let i = 0; i < value.length; i++) items.push(plainCopy(value[i], seen));
      return items;
    }
    // No prototype and defined members: a key "__proto__" stays an ordinary member.
    const copy: Record<string, unknown> = Object.create(null) as Record<string, unknown>;
    for (const key of Object.keys(value)) {
      const member = (value as Record<string, unknown>)[key];
      if (member === undefined) throw new TypeError(`canonical JSON does not allow undefined at ${key}`);
      Object.defineProperty(copy, key, { value: plainCopy(member, seen), enumerable: true, writable: true, configurable: true });
    }
    return copy;
  } finally {
    seen.delete(value);
  }
}

function plainJsonText(value: unknown): string {
  return JSON.stringify(plainCopy(value, new Set()));
}

export function canonicalJson(value: unknown): string {
  return canonicalJsonText(plainJsonText(value));
}

export async function summaryHashExactV1(value: unknown): Promise<string> {
  return summaryHashOfJsonText(plainJsonText(value));
}
