// What peers send is read defensively: an upsert must be a readable markup, a delete a text.
import { markupFromJson, markupToJson, type JsonRecord } from "../json";
import type { Markup } from "../markup";

/** A markup received from a peer, or null; its style becomes a plain object and its times dates. */
export function validateWireMarkup(value: unknown): Markup | null {
  return markupFromJson(value);
}

export interface WireDelta {
  upserts: Markup[];
  deletes: string[];
}

export function readWireDelta(upserts: unknown, deletes: unknown): WireDelta {
  return {
    upserts: (Array.isArray(upserts) ? upserts : []).map(validateWireMarkup).filter((m): m is Markup => m !== null),
    deletes: (Array.isArray(deletes) ? deletes : []).filter((id): id is string => typeof id === "string"),
  };
}

/** Wire form: times as ISO text. A markup its author keeps private never goes on the wire. */
export function toWireUpserts(upserts: readonly Markup[]): JsonRecord[] {
  return upserts.filter((m) => m.visibility !== "private").map(markupToJson);
}
