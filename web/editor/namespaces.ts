// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { status } from "./controller/texts/status";
import { file } from "./controller/texts/file";
import { calibration } from "./controller/texts/calibration";
import { version } from "./controller/texts/version";
import { editorChrome } from "./chrome/texts/editorChrome";
import { legend } from "./chrome/texts/legend";
import { meas } from "./chrome/texts/meas";
import { dynamicFill } from "./chrome/texts/dynamicFill";
import { snap } from "./chrome/texts/snap";
import { annotationsList } from "./chrome/texts/annotationsList";
import { layers } from "./layers/layersText";
import { pdfSearch } from "../text/nested/pdfSearch";
import { menu } from "./commands/texts/menu";
import { shortcuts } from "./commands/texts/shortcuts";
import { markupStyle } from "./commands/texts/markupStyle";
import { toolbar } from "./commands/texts/toolbar";
import { toolChest } from "./commands/texts/toolChest";
import { titleBlock } from "./library/texts/titleBlock";
import { approval } from "./library/texts/approval";
import { symbols } from "./library/texts/symbols";
import { integrations } from "./integrations/integrationsText";
import { zoomBar } from "./canvas/zoomBarText";
import { countSubjects } from "./chrome/countSubjectsText";

const namespaces = { status, file, calibration, version, editorChrome, legend, meas, dynamicFill, snap, annotationsList, layers, pdfSearch, menu, shortcuts, markupStyle, toolbar, toolChest, titleBlock, approval, symbols, integrations, zoomBar, countSubjects };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
