// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { ax } from "./texts/ax";
import { ax1 } from "./texts/ax1";
import { aiPanel } from "./texts/aiPanel";
import { axReview } from "./texts/axReview";
import { axQa } from "./texts/axQa";
import { calc } from "./texts/calc";

const namespaces = { ax, ax1, aiPanel, axReview, axQa, calc };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
