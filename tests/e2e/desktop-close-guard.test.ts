// Closing the desktop window goes through the page, as leaving it would: the shell asks the
// view to close, which runs the page's beforeunload handlers before the window ends.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { DesktopHarness, exited, waitFor } from "../support/desktop-window";

const h = new DesktopHarness();
beforeAll(() => h.start());
afterEach(() => h.closeWindows());
afterAll(() => h.finish());

describe("desktop window close", () => {
  it("ends the program when a page without unsaved edits is asked to close", async () => {
    const s = h.session("plain");
    const script = join(h.work, "plain", "page-script.js");
    const resultFile = join(h.work, "plain", "page-result.json");
    writeFileSync(script, `return "ready";`);
    s.env.NORVANE_SHELL_TEST_SCRIPT = script;
    s.env.NORVANE_SHELL_TEST_RESULT = resultFile;
    const child = h.launch(s);
    const window = await waitFor("the window", () => h.shellWindows()[0]);
    await waitFor("the page", () => (existsSync(resultFile) ? true : undefined));
    h.requestClose(window);
    expect(await exited(child)).toBe(0);
  });

  it("asks a page with unsaved edits first, and closes once the user leaves", async () => {
    const s = h.session("guarded");
    const script = join(h.work, "guarded", "page-script.js");
    const resultFile = join(h.work, "guarded", "page-result.json");
    // WebKit asks only for a page the user has touched: the page answers once it has seen a
    // click, so the close below never overtakes the click on its way into the page.
    writeFileSync(
      script,
      `addEventListener("beforeunload", (event) => { event.preventDefault(); event.returnValue = ""; });
       await new Promise((touched) => addEventListener("click", touched, { once: true }));
       return "armed";`,
    );
    s.env.NORVANE_SHELL_TEST_SCRIPT = script;
    s.env.NORVANE_SHELL_TEST_RESULT = resultFile;
    // A page of its own: the application may replace its first document while it starts (its
    // routes, its self-test), and a fresh document has neither the listener nor the click.
    const page = join(h.work, "guarded", "web");
    mkdirSync(page, { recursive: true });
    writeFileSync(join(page, "index.html"), '<!doctype html><meta charset="utf-8"><title>guarded</title><p>편집 중</p>');
    s.env.NORVANE_SHELL_TEST_WEB_DIST = page;
    const child = h.launch(s);
    const window = await waitFor("the window", () => h.shellWindows()[0]);
    await waitFor("the touched page", () => {
      if (existsSync(resultFile)) return true;
      h.xdotool("mousemove", "--window", window, "300", "300", "click", "1");
      return undefined;
    });
    h.requestClose(window);
    await expect(exited(child, 3_000)).rejects.toThrow(/did not exit/);
    // Return answers the question with "leave"; until it shows, a key press changes nothing.
    await waitFor("the program to end", () => {
      if (child.exitCode !== null) return true;
      h.xdotool("key", "--window", window, "Return");
      return undefined;
    });
    expect(child.exitCode).toBe(0);
  });
});
