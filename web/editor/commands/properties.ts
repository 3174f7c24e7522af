// Style and properties of existing markups: the style panel, the markup list, the area panel,
// layers and material pins. Other authors' markups change only for the owner.
import type { MaterialPayload, Markup, MarkupStatus, MarkupStyle } from "../../markups/markup";
import { computeVolume, MeasurementCalculator } from "../../markups/measurement";
import { markupLayerName } from "../../markups/takeoff";
import { fillFromStroke } from "../../markups/palette";
import type { AnnotationOperation } from "../store/annotationStore";
import type { CommandContext } from "./context";
import { applyAll, editableOf, refusedReadOnly, sendOwnerEditsLater } from "./ownership";

/** A change made of many steps (a slider drag): one undo entry, and the owner's edits sent once at its end. */
export interface EditGesture {
  key: string;
  /** The markups changed so far, sent when the gesture ends. */
  changed: Set<string>;
}

const sendEdited = (ctx: CommandContext, ids: readonly string[]) => sendOwnerEditsLater(ctx, ids, ctx.dictionary().status.editSaveFailed);

/** Applies each editable markup's changes (none skips it) as one step, then sends the owner's edits. */
export function updateEditable(ctx: CommandContext, ids: Iterable<string>, change: (m: Markup) => Partial<Markup> | null, gesture?: EditGesture): number {
  if (refusedReadOnly(ctx)) return 0;
  const operations: AnnotationOperation[] = [];
  for (const m of editableOf(ctx, ids)) {
    const changes = change(m);
    if (changes) operations.push({ op: "update", id: m.id, changes });
  }
  applyAll(ctx, operations, { gesture: gesture?.key });
  const changed = operations.flatMap((o) => (o.op === "update" ? [o.id] : []));
  if (gesture) for (const id of changed) gesture.changed.add(id);
  else sendEdited(ctx, changed);
  return operations.length;
}

/** The style panel's change, merged into every editable selected markup. */
export function setSelectionStyle(ctx: CommandContext, style: Partial<MarkupStyle>, gesture?: EditGesture): void {
  updateEditable(ctx, ctx.state().selection, (m) => ({ style: { ...m.style, ...style } }), gesture);
}

export function endGesture(ctx: CommandContext, gesture: EditGesture): void {
  sendEdited(ctx, [...gesture.changed]);
}

export function setStrokeColor(ctx: CommandContext, ids: readonly string[], color: string): void {
  updateEditable(ctx, ids, (m) => {
    if (m.style.strokeColor === color) return null;
    const filled = m.geometry.type === "polygon" || m.geometry.type === "rect";
    return { style: { ...m.style, strokeColor: color, ...(filled && { fillColor: fillFromStroke(color) }) } };
  });
}

export function renameMarkup(ctx: CommandContext, id: string, label: string): void {
  updateEditable(ctx, [id], (m) => (m.label === label ? null : { label }));
}

export function setMarkupStatus(ctx: CommandContext, id: string, status: MarkupStatus): void {
  updateEditable(ctx, [id], (m) => (m.status === status ? null : { status }));
}

export function setSubject(ctx: CommandContext, ids: readonly string[], text: string): void {
  const subject = text.trim();
  if (!subject) return;
  updateEditable(ctx, ids, (m) => (m.subject === subject ? null : { subject }));
}

/** Nothing clears the price. */
export function setUnitPrice(ctx: CommandContext, ids: readonly string[], value: number | undefined): void {
  updateEditable(ctx, ids, (m) => (m.unitPrice === value ? null : { unitPrice: value }));
}

export function setLayer(ctx: CommandContext, ids: readonly string[], name: string): void {
  const layer = name.trim();
  if (!layer) return;
  updateEditable(ctx, ids, (m) => (m.layer === layer ? null : { layer }));
}

/** Every markup on the old layer moves to the new one; others' markups only for the owner. */
export function renameLayer(ctx: CommandContext, oldName: string, newName: string): void {
  const ids = ctx.store.getAll().filter((m) => markupLayerName(m) === oldName).map((m) => m.id);
  updateEditable(ctx, ids, () => ({ layer: newName }));
}

/** Area from the stored measurement, else measured from the polygon with the page's calibration. */
function areaOf(ctx: CommandContext, m: Markup): number | undefined {
  const measurement = m.payload?.measurement as { valueInSqm?: unknown } | undefined;
  if (typeof measurement?.valueInSqm === "number") return measurement.valueInSqm;
  const calibration = ctx.calibrationOf?.(m);
  if (!calibration || m.geometry.type !== "polygon") return undefined;
  return MeasurementCalculator.measureArea(m.geometry.points, calibration).valueInSqm;
}

export function setThickness(ctx: CommandContext, id: string, metres: number): void {
  const thickness = Number.isFinite(metres) && metres >= 0 ? metres : 0;
  updateEditable(ctx, [id], (m) => {
    const area = areaOf(ctx, m);
    const volume = area === undefined ? undefined : computeVolume(area, thickness);
    const changes: Partial<Markup> = { thickness, ...(volume !== undefined && { volume }) };
    const payload = m.payload;
    if (payload && typeof payload === "object") {
      const measurement = payload.measurement && typeof payload.measurement === "object" ? payload.measurement : {};
      changes.payload = { ...payload, measurement: { ...measurement, thicknessInM: thickness, ...(volume !== undefined && { volumeInM3: volume }) } };
    }
    return changes;
  });
}

/** The material pin panel's assignment: its payload, and the material name as label. */
export function assignMaterial(ctx: CommandContext, id: string, payload: MaterialPayload): void {
  const changed = updateEditable(ctx, [id], () => ({ payload, label: payload.materialName }));
  if (changed > 0) ctx.setStatus(ctx.dictionary().status.materialSet);
}
