import { chromium, type BrowserContext } from "playwright-core";

// Debian's Chromium, headless, with a fresh profile: never a downloaded browser. Without
// the background-networking switches it keeps trying hosts this machine cannot reach.
// Actions and waits get 60 s: the library's 30 s has run out on a loaded 2-core machine.
// `args` adds switches (a fake camera, say).
export interface ChromiumOptions {
  timezoneId?: string;
  deviceScaleFactor?: number;
  args?: readonly string[];
}

export async function launchChromium(profileDir: string, { args = [], ...options }: ChromiumOptions = {}): Promise<BrowserContext> {
  const context = await chromium.launchPersistentContext(profileDir, {
    ...options,
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      ...args,
    ],
  });
  context.setDefaultTimeout(60_000);
  return context;
}
