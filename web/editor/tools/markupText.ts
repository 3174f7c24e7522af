import { clientPointOf, screenPointOf } from "./gesture";
import type { EditorTool } from "./types";

export function createMarkupTextTool(): EditorTool {
  return {
    name: "markup-text",
    cursor: "text",
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      const screen = screenPointOf(event, context);
      const fontSize = context.getStylePreset()?.style.fontSize ?? 14;
      context.onTextInput(clientPointOf(screen, context), context.screenToPdf(screen), fontSize);
    },
    reset() {},
  };
}
