import type { TakeoffRow } from "../takeoff";
import { groupTakeoffRows, type TakeoffGroup } from "./subtotal";

export type TakeoffListItem =
  | { type: "group"; group: TakeoffGroup; collapsed: boolean }
  | { type: "row"; row: TakeoffRow }
  | { type: "subtotal"; group: TakeoffGroup };

/** The list's body as one flat sequence of equal-height lines, so it can be windowed. */
export function takeoffListItems(rows: readonly TakeoffRow[], grouped: boolean, collapsed: ReadonlySet<string>): TakeoffListItem[] {
  if (!grouped) return rows.map((row) => ({ type: "row", row }));
  return groupTakeoffRows(rows).flatMap((group): TakeoffListItem[] => {
    const closed = collapsed.has(group.subject);
    const head: TakeoffListItem = { type: "group", group, collapsed: closed };
    if (closed) return [head];
    return [head, ...group.rows.map((row): TakeoffListItem => ({ type: "row", row })), { type: "subtotal", group }];
  });
}
