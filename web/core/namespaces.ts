// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { app } from "../text/nested/app";
import { confirm } from "../text/nested/confirm";
import { shell } from "../text/nested/shell";
import { localMode } from "../text/nested/localMode";
import { diag } from "../text/nested/diag";
import { kit } from "../text/nested/kit";
import { aiSuggestion } from "../text/nested/aiSuggestion";
import { desktopChrome } from "./desktop-chrome/desktop-chrome-text";
import { access } from "./ui/access-text";

const namespaces = { app, confirm, shell, localMode, diag, kit, aiSuggestion, desktopChrome, access };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
