// What a tap on the drawing does: open a balloon's entry, offer a choice, refuse, or pin.
import type { NormPoint, SurveyEntry, SurveyPin } from "../model";
import { hitBalloons, newSurveyPin, type Away } from "./pins";

export type TapOutcome =
  | { kind: "pick"; uids: string[] }
  | { kind: "open"; uid: string }
  | { kind: "blocked" }
  | { kind: "pageLocked"; page: number }
  /** `next`: the entry in progress is saved and the next one starts with this pin. */
  | { kind: "pin"; pin: SurveyPin; next: boolean };

export interface TapContext {
  entries: readonly SurveyEntry[];
  current: SurveyEntry;
  page: number;
  rendered: { width: number; height: number };
  pinScale: number;
  addMode: boolean;
  newTone: boolean;
  /** The user chose a new pin here over the balloons under the tap. */
  placeHere?: boolean;
}

export function resolveTap(point: NormPoint, away: Away, ctx: TapContext): TapOutcome {
  const shown = ctx.entries.some((e) => e.uid === ctx.current.uid) ? ctx.entries : [...ctx.entries, ctx.current];
  const pinned = shown.flatMap((e) => (e.pin ? [{ uid: e.uid, pin: e.pin }] : []));
  const hits = ctx.placeHere ? [] : hitBalloons(pinned, point, ctx.page, ctx.rendered, ctx.pinScale);
  const awaiting = !ctx.current.pin;
  if (hits.length > 1 || (hits.length === 1 && awaiting && ctx.addMode)) return { kind: "pick", uids: hits };
  if (hits.length === 1) return { kind: "open", uid: hits[0]! };
  if (awaiting && !ctx.addMode && !ctx.placeHere) return { kind: "blocked" };
  const elsewhere = pinned.find((p) => p.uid !== ctx.current.uid && p.pin.page !== ctx.page);
  if (elsewhere) return { kind: "pageLocked", page: elsewhere.pin.page };
  const next = !awaiting && ctx.addMode;
  // A pin that only moves leaves its old balloon; a saved entry keeps it in the way.
  const others = pinned.filter((p) => (next || p.uid !== ctx.current.uid) && p.pin.page === ctx.page).map((p) => p.pin.balloon);
  const pin = newSurveyPin(ctx.page, point, away, others);
  if (ctx.newTone) pin.tone = "new";
  return { kind: "pin", pin, next };
}
