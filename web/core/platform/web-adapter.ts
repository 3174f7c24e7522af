import { downloadBlob } from "../download";
import type { PickedFile, PlatformAdapter } from "./adapter";
import { mediaMatches } from "./detect";

export class WebPlatformAdapter implements PlatformAdapter {
  readonly kind = "web" as const;

  get prefersTouch(): boolean {
    return mediaMatches("(pointer: coarse)");
  }

  openPdf(): Promise<PickedFile | undefined> {
    return new Promise((resolve) => {
      const input = document.createElement("input");
      input.type = "file";
      input.accept = ".pdf,application/pdf";
      Object.assign(input.style, { position: "fixed", left: "-9999px", width: "1px", height: "1px", opacity: "0" });
      let settled = false;
      const settle = (result: Promise<PickedFile | undefined> | undefined) => {
        if (settled) return;
        settled = true;
        input.remove();
        resolve(result);
      };
      input.addEventListener("change", () => {
        if (settled) return; // answered already: a late file is not read
        const file = input.files?.[0];
        settle(
          file
            ? file.arrayBuffer().then(
                (buffer) => ({ name: file.name, data: new Uint8Array(buffer) }),
                () => undefined,
              )
            : undefined,
        );
      });
      input.addEventListener("cancel", () => settle(undefined));
      document.body.appendChild(input);
      input.click();
    });
  }

  async saveFile(name: string, bytes: Uint8Array): Promise<boolean> {
    downloadBlob(new Blob([bytes.slice()], { type: "application/pdf" }), name);
    return true;
  }
}
