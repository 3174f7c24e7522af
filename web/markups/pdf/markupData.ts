import { PDFHexString, PDFName, PDFNull, PDFString, type PDFDocument } from "pdf-lib";
import { markupFromJson, markupToJson } from "../json";
import type { Markup } from "../markup";

const DATA_KEY = PDFName.of("NorvaneData");

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Stores every markup as Base64 of UTF-8 JSON under the catalog key, replacing what was there. */
export function writeMarkupData(doc: PDFDocument, markups: readonly Markup[]): void {
  const json = JSON.stringify(markups.map(markupToJson));
  doc.catalog.set(DATA_KEY, PDFString.of(bytesToBase64(new TextEncoder().encode(json))));
}

/**
 * The entry's text. Base64 is ASCII, so its bytes are its characters; the library's own text
 * decoding spreads every character into one call and overflows the stack past about a
 * thousand markups. A text marked as UTF-16 still goes through it.
 */
function storedText(entry: PDFString | PDFHexString): string {
  const bytes = entry.asBytes();
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return entry.decodeText();
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return text;
}

/**
 * The stored markups, or null when the catalog has no entry under the key; an entry
 * that is not a text string holds no markups. Invalid Base64, UTF-8 or JSON throws;
 * records that fail validation are dropped.
 */
export function readMarkupData(doc: PDFDocument): Markup[] | null {
  const entry = doc.catalog.lookup(DATA_KEY);
  if (entry === undefined || entry === PDFNull) return null;
  if (!(entry instanceof PDFString || entry instanceof PDFHexString)) return [];
  const json = new TextDecoder("utf-8", { fatal: true }).decode(base64ToBytes(storedText(entry)));
  const parsed: unknown = JSON.parse(json);
  if (!Array.isArray(parsed)) return [];
  return parsed.map(markupFromJson).filter((m): m is Markup => m !== null);
}
