// A bare page with the HWP bridge, loaded the way the application loads it, so the browser
// test can drive it through window.hwpBridge.
import { openHwpDocument } from "../../../web/documents/hwp/hwpBridge";

declare global {
  interface Window {
    hwpBridge?: { openHwpDocument: typeof openHwpDocument };
  }
}

window.hwpBridge = { openHwpDocument };
document.title = "ready";
