import type { Markup, Point } from "../../markups/markup";
import type { AreaMeasurement } from "../../markups/measurement";
import { fillFromStroke } from "../../markups/palette";
import { userMarkup } from "./gesture";

/** The measurement polygon the area and fill tools both make. */
export function areaMarkup(points: readonly Point[], color: string, result: AreaMeasurement): Markup {
  return userMarkup(
    "measurement",
    { type: "polygon", points: [...points] },
    { strokeColor: color, fillColor: fillFromStroke(color, 0.22), strokeWidth: 1.75 },
    {
      label: result.displayValue,
      perimeter: result.perimeterInMm,
      thickness: 0.24,
      volume: result.volumeInM3 ?? 0,
      payload: { measurement: result },
    },
  );
}
