// Every namespace of the nested dictionary: each folder registers its own when it loads, and
// the composition root loads them all before a feature's screen shows (see feature-texts.ts).
import "../core/namespaces";
import "../markups/namespaces";
import "../editor/namespaces";
import "../projects/namespaces";
import "../workflows/namespaces";
import "../communication/namespaces";
import "../assistant/namespaces";
import "../procurement/namespaces";
import "../viewer3d/namespaces";
import "../reports/namespaces";
import { registerNamespaces } from "../text/dictionary";
import { mobile } from "./mobile/mobile-text";

const namespaces = { mobile };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
