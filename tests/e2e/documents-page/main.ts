// A bare page that loads the document engine the way the application does, so the
// browser test can drive it through window.documentEngine.
import { loadEngineModule, type EngineModule } from "../../../web/documents/loadEngine";

declare global {
  interface Window {
    documentEngine?: EngineModule;
  }
}

window.documentEngine = await loadEngineModule();
document.title = "ready";
