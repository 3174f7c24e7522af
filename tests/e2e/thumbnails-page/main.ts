// A bare page with the application's thumbnail renderer, driven by the browser test.
import { renderThumbnail } from "../../../web/projects/service/page-thumbnails";

declare global {
  interface Window {
    renderThumbnail?: typeof renderThumbnail;
  }
}

window.renderThumbnail = renderThumbnail;
document.title = "ready";
