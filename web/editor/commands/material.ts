// The material-pin tool's click: a pin, selected, with its panel open.
import { newMarkup, type Point } from "../../markups/markup";
import type { CommandContext } from "./context";
import { addAnnotation, selectMarkups } from "./markups";
import { refusedReadOnly } from "./ownership";

export function materialPinInput(ctx: CommandContext, point: Point): void {
  if (refusedReadOnly(ctx)) return;
  const pin = newMarkup({
    type: "material-pin",
    source: "user",
    status: "active",
    pageIndex: ctx.state().pageIndex,
    geometry: { type: "point", points: [point] },
    style: {},
    payload: { kind: "material" },
  });
  addAnnotation(ctx, pin);
  selectMarkups(ctx, [pin.id], false);
}
