// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { ifcViewer } from "./ifc-viewer-text";

const namespaces = { ifcViewer };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
