// The help menu on a page with an editor canvas, signed in through the page's own client,
// driven by the browser test through window.__nvHelp.
import { createRoot } from "react-dom/client";
import { supabase } from "../../../web/core/backend/client";
import { HelpFeedbackMenu } from "../../../web/core/help/HelpFeedbackMenu";
import { openHelpPage } from "../../../web/core/help/open-help";
import { translatorFor } from "../../../web/text/translator";

const testHook = {
  async signIn(email: string, password: string): Promise<string> {
    const { data, error } = await supabase!.auth.signInWithPassword({ email, password });
    if (error || !data.user) throw new Error(error?.message ?? "no user");
    return data.user.id;
  },
  /** An editor canvas of the given size with a red square, or one tainted by another origin's image. */
  async drawCanvas(width: number, height: number, taintFrom?: string): Promise<void> {
    document.querySelector("canvas[data-editor-canvas]")?.remove();
    const canvas = document.createElement("canvas");
    canvas.setAttribute("data-editor-canvas", "");
    canvas.width = width;
    canvas.height = height;
    document.body.prepend(canvas);
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#d00";
    context.fillRect(10, 10, 40, 40);
    if (taintFrom) {
      const image = new Image();
      image.src = taintFrom;
      await image.decode();
      context.drawImage(image, 0, 0);
    }
  },
};

declare global {
  interface Window {
    __nvHelp?: typeof testHook;
  }
}
window.__nvHelp = testHook;

createRoot(document.getElementById("root")!).render(
  <HelpFeedbackMenu t={translatorFor("ko")} projectId={null} onHelp={openHelpPage} />,
);
document.title = "ready";
