// Every namespace of the nested dictionary, one line each. A namespace lives in its own
// module (in the folder of the screens that use it) and is registered here by name.
export { app } from "./app";
export { confirm } from "./confirm";
export { shell } from "./shell";
export { localMode } from "./localMode";
export { diag } from "./diag";
export { markupLabels } from "../../markups/markupLabels";
export { kit } from "./kit";
export { markupsList } from "./markupsList";
export { units } from "./units";
export { mobile } from "./mobile";
export { aiSuggestion } from "./aiSuggestion";
export { status } from "../../editor/controller/texts/status";
export { file } from "../../editor/controller/texts/file";
export { calibration } from "../../editor/controller/texts/calibration";
export { version } from "../../editor/controller/texts/version";
export { tags } from "../../projects/sheets/tags-text";
export { overview } from "../../projects/overview/overview-text";
export { documents } from "../../projects/documents/documents-text";
export { collab } from "../../markups/collab/collab-text";
export { desktopChrome } from "../../core/desktop-chrome/desktop-chrome-text";
export { issues } from "./issues";
export { rfi } from "./rfi";
export { submittal } from "./submittal";
export { changeOrder } from "./changeOrder";
export { editorChrome } from "../../editor/chrome/chromeText";
export { layers } from "../../editor/layers/layersText";
