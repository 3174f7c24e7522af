// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { markupLabels } from "./markupLabels";
import { markupsList } from "../text/nested/markupsList";
import { units } from "../text/nested/units";
import { reviewStatus } from "../text/nested/reviewStatus";
import { collab } from "./collab/collab-text";
import { materialPin } from "./materialPin/materialPin-text";

const namespaces = { markupLabels, markupsList, units, reviewStatus, collab, materialPin };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
