// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { rfq } from "./rfq/rfq-text";
import { externalQuote } from "./quote/externalQuote-text";

const namespaces = { rfq, externalQuote };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
