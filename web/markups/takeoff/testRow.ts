import { markupLabels } from "../markupLabels";
import { buildTakeoffRow, type TakeoffRow } from "../takeoff";
import { testMarkup } from "../testMarkup";

/** A takeoff row for tests: a plain rectangle's row with fields overridden. */
export function testRow(fields: Partial<TakeoffRow> = {}): TakeoffRow {
  return { ...buildTakeoffRow(testMarkup(), 1, null, "sqm", markupLabels.ko), ...fields };
}
