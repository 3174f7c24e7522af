// A bare page with the HWP bridge, template text extraction and photo pads, loaded the way
// the application loads them, so the browser test can drive them through window globals.
import { loadTemplateExtraction } from "../../../web/documents/extract/load";
import { openHwpDocument } from "../../../web/documents/hwp/hwpBridge";
import { loadPhotoPads } from "../../../web/documents/hwp/load-photo-pads";

declare global {
  interface Window {
    hwpBridge?: { openHwpDocument: typeof openHwpDocument };
    templates?: { loadTemplateExtraction: typeof loadTemplateExtraction; loadPhotoPads: typeof loadPhotoPads };
  }
}

window.hwpBridge = { openHwpDocument };
window.templates = { loadTemplateExtraction, loadPhotoPads };
document.title = "ready";
