// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { issues } from "../text/nested/issues";
import { rfi } from "../text/nested/rfi";
import { submittal } from "../text/nested/submittal";
import { changeOrder } from "../text/nested/changeOrder";
import { external } from "./guest/external-text";
import { globalSearch } from "../text/nested/globalSearch";
import { home } from "../text/nested/home";

const namespaces = { issues, rfi, submittal, changeOrder, external, globalSearch, home };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
