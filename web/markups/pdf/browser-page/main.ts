// A bare page that bakes markups with the application's serializer, fonts fetched
// from the build as the application serves them, for the browser test.
import { markupFromJson } from "../../json";
import type { Markup } from "../../markup";
import { createMarkupSerializer } from "../serializer";

declare global {
  interface Window {
    /** The baked PDF as Base64, which crosses to the test far faster than a list of numbers. */
    bakeMarkups?: (pdf: number[], markups: unknown[]) => Promise<string>;
  }
}

window.bakeMarkups = async (pdf, markups) => {
  const list = markups.map(markupFromJson).filter((m): m is Markup => m !== null);
  const baked = await createMarkupSerializer().serialize(new Uint8Array(pdf), list);
  let binary = "";
  for (let i = 0; i < baked.length; i += 0x8000) binary += String.fromCharCode(...baked.subarray(i, i + 0x8000));
  return btoa(binary);
};
document.title = "ready";
