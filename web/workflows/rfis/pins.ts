// RFI pins on a drawing: which RFIs have one, where, and how they look.
import { normalizeRfiStatus, type RfiStatus } from "../status";
import type { Rfi } from "./types";

type Pinnable = Pick<Rfi, "id" | "number" | "status" | "chain_id" | "sheet_id" | "page_index" | "pin_x" | "pin_y">;

const PIN_COLORS: Readonly<Record<RfiStatus, string>> = {
  draft: "#6b7280",
  open: "#ef4444",
  inReview: "#f59e0b",
  answered: "#3b82f6",
  closed: "#22c55e",
  void: "#9ca3af",
};

export function rfiPinColor(status: unknown): string {
  return typeof status === "string" && Object.hasOwn(PIN_COLORS, status) ? PIN_COLORS[status as RfiStatus] : "#6b7280";
}

export const rfiPinLabel = (rfi: Pick<Rfi, "number">): string => `R${rfi.number}`;

/** An RFI has a pin only when its chain, page and both coordinates are set. */
export function hasRfiPin(rfi: Pinnable): boolean {
  return rfi.chain_id !== null && rfi.page_index !== null && rfi.pin_x !== null && rfi.pin_y !== null;
}

/** Pinned RFIs whose chain is this chain or whose sheet is this sheet (each test only when given). */
export function rfisPinnedOnSheet<T extends Pinnable>(rfis: readonly T[], chainId?: string | null, sheetId?: string | null): T[] {
  return rfis.filter((rfi) => {
    if (!hasRfiPin(rfi)) return false;
    if (!chainId && !sheetId) return true;
    return (!!chainId && rfi.chain_id === chainId) || (!!sheetId && rfi.sheet_id === sheetId);
  });
}

export interface RfiPin {
  readonly id: string;
  readonly number: number;
  readonly status: RfiStatus;
  readonly pageIndex: number;
  readonly x: number;
  readonly y: number;
}

/** The pins of one chain, or of every RFI when no chain is given. */
export function rfiPinsOfChain(rfis: readonly Pinnable[], chainId?: string | null): RfiPin[] {
  return rfis
    .filter((rfi) => hasRfiPin(rfi) && (!chainId || rfi.chain_id === chainId))
    .map((rfi) => ({ id: rfi.id, number: rfi.number, status: normalizeRfiStatus(rfi.status), pageIndex: rfi.page_index!, x: rfi.pin_x!, y: rfi.pin_y! }));
}

export function findRfiPin(rfis: readonly Pinnable[], id: string): { id: string; x: number; y: number; pageIndex: number } | null {
  const rfi = rfis.find((r) => r.id === id);
  return rfi && hasRfiPin(rfi) ? { id, x: rfi.pin_x!, y: rfi.pin_y!, pageIndex: rfi.page_index! } : null;
}
