// A bare page that bakes markups with the application's serializer, fonts fetched
// from the build as the application serves them, and wraps images that need the
// browser's decoder, for the browser test.
import { markupFromJson } from "../../json";
import type { Markup } from "../../markup";
import { imageToPdf } from "../images";
import { bytesToBase64 } from "../markupData";
import { createMarkupSerializer } from "../serializer";

declare global {
  interface Window {
    /** The baked PDF as Base64, which crosses to the test far faster than a list of numbers. */
    bakeMarkups?: (pdf: number[], markups: unknown[]) => Promise<string>;
    /** The one-page PDF of an image, as Base64. */
    wrapImage?: (image: number[], mime: string) => Promise<string>;
  }
}

window.bakeMarkups = async (pdf, markups) => {
  const list = markups.map(markupFromJson).filter((m): m is Markup => m !== null);
  return bytesToBase64(await createMarkupSerializer().serialize(new Uint8Array(pdf), list));
};
window.wrapImage = async (image, mime) => bytesToBase64(await imageToPdf(new Uint8Array(image), mime));
document.title = "ready";
