// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { dailyLog } from "./forms/texts/dailyLog";
import { inspection } from "./forms/texts/inspection";
import { weather } from "./forms/texts/weather";
import { report } from "./texts/report";

const namespaces = { dailyLog, inspection, weather, report };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
