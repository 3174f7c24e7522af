import type { Translator } from "../../text/translator";
import { createAiMeasureTool } from "./aiMeasure";
import { createCalibrateTool } from "./calibrate";
import { createDynamicFillTool } from "./dynamicFill";
import { createMarkupArrowTool } from "./markupArrow";
import { createMarkupCalloutTool } from "./markupCallout";
import { createMarkupCloudTool } from "./markupCloud";
import { createMarkupHighlightTool } from "./markupHighlight";
import { createMarkupOvalTool } from "./markupOval";
import { createMarkupPolylineTool } from "./markupPolyline";
import { createMarkupRectTool } from "./markupRect";
import { createMarkupTextTool } from "./markupText";
import { createMaterialPinTool } from "./materialPin";
import { createMeasureAreaTool } from "./measureArea";
import { createMeasureCountTool } from "./measureCount";
import { createMeasureLengthTool } from "./measureLength";
import { createPanTool } from "./pan";
import { createSelectTool } from "./select";
import { createSymbolStampTool } from "./symbolStamp";
import type { EditorTools } from "./types";

/** One instance of each tool for one editor; `t` gives the status hints in the editor's language. */
export function createEditorTools(t: Translator): EditorTools {
  return {
    select: createSelectTool(),
    pan: createPanTool(),
    calibrate: createCalibrateTool(),
    "measure-area": createMeasureAreaTool(),
    "measure-length": createMeasureLengthTool(),
    "measure-count": createMeasureCountTool(),
    "dynamic-fill": createDynamicFillTool(t),
    "markup-rect": createMarkupRectTool(),
    "markup-text": createMarkupTextTool(),
    "markup-cloud": createMarkupCloudTool(),
    "markup-callout": createMarkupCalloutTool(),
    "markup-arrow": createMarkupArrowTool(),
    "markup-highlight": createMarkupHighlightTool(),
    "markup-oval": createMarkupOvalTool(),
    "markup-polyline": createMarkupPolylineTool(),
    "ai-measure": createAiMeasureTool(),
    "symbol-stamp": createSymbolStampTool(),
    "material-pin": createMaterialPinTool(),
  };
}
