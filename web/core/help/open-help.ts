import { openHomepage } from "../router/homepage";

/** The router's `onHelp`: the homepage's help page, in a new window that cannot reach back. */
export function openHelpPage(): void {
  openHomepage("/help");
}
