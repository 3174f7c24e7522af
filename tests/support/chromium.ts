import { chromium, type BrowserContext } from "playwright-core";

// Debian's Chromium, headless, with a fresh profile: never a downloaded browser. Without
// the background-networking switches it keeps trying hosts this machine cannot reach.
export function launchChromium(profileDir: string): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  });
}
