// The form-fill benchmark in the page, on the browser's own XML parser and serialiser.
import { measureFill } from "../fillCase";

declare global {
  interface Window {
    measureFill?: typeof measureFill;
  }
}

window.measureFill = measureFill;
document.title = "ready";
