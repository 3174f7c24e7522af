// A bare page with the document engine and the region engine as the editor loads them,
// so the browser test can drive a fill through window.regionPage.
import { loadEngineModule } from "../../../web/documents/loadEngine";
import { calibrateFromScale } from "../../../web/markups/calibration";
import { MeasurementCalculator } from "../../../web/markups/measurement";
import * as region from "../../../web/editor/region/regionEngine";

const regionPage = {
  documentEngine: await loadEngineModule(),
  region,
  calibrateFromScale,
  MeasurementCalculator,
};

declare global {
  interface Window {
    regionPage?: typeof regionPage;
  }
}

window.regionPage = regionPage;
document.title = "ready";
