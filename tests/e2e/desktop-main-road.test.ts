// The main road inside the desktop window against a real server: the test build of the
// shell serves a web build made for that server; the user signs in, uploads a PDF sheet,
// opens it, draws a rectangle with real pointer input, and finds it after a restart.
import { resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import pj from "../../web/text/flat/core/pj.json";
import auth from "../../web/text/flat/core/a.json";
import { PASSWORD, repo, startAppRoad, type AppRoad } from "../support/app-road";
import { DesktopHarness, sleep, stop, type Session } from "../support/desktop-window";
import { editorSheetPdf, fitScreenPoint } from "../support/editorSheet";

const dist = resolve(repo, "build/web-desktop-road");
const h = new DesktopHarness();
let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
  await h.start();
});
afterEach(() => h.closeWindows());
afterAll(async () => {
  await h.finish();
  await road?.stop();
});

const email = `desk-${Date.now()}@example.com`;
const texts = { login: auth.ko.a_login_btn, upload: pj.ko.pj_upload, uploadButton: pj.ko.pj_upload_btn };

// Shared by both scripts: waiting, typing into React inputs, and signing in when asked.
const PRELUDE = `
  const T = ${JSON.stringify(texts)};
  const until = async (what, probe, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = probe();
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out waiting for " + what + " on " + location.pathname + ": " + document.body.innerText.slice(0, 400));
      await new Promise((done) => setTimeout(done, 100));
    }
  };
  const buttons = () => [...document.querySelectorAll("button")];
  const type = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const status = () => document.querySelector("footer[role=status]")?.textContent ?? "";
  const canvas = () => document.querySelector("canvas[data-editor-canvas]");
  const signInIfAsked = async () => {
    const field = await until("the sign-in form or the page", () => document.querySelector("input[type=email]") ?? canvas() ?? buttons().find((b) => b.textContent.includes(T.upload)));
    if (field.tagName !== "INPUT") return;
    type(field, ${JSON.stringify(email)});
    type(document.querySelector("input[type=password]"), ${JSON.stringify(PASSWORD)});
    (await until("the log-in button", () => buttons().find((b) => b.textContent.trim() === T.login))).click();
  };
`;

function uploadAndOpen(pdfBase64: string): string {
  return `${PRELUDE}
  await signInIfAsked();
  (await until("the upload button", () => buttons().find((b) => b.textContent.includes(T.upload)))).click();
  const input = await until("the file input", () => document.querySelector("[data-testid=upload-input]"));
  const bytes = Uint8Array.from(atob(${JSON.stringify(pdfBase64)}), (c) => c.charCodeAt(0));
  const files = new DataTransfer();
  files.items.add(new File([bytes], "A-101.pdf", { type: "application/pdf" }));
  input.files = files.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  await until("the picked file", () => document.body.innerText.includes("A-101.pdf"));
  (await until("the upload", () => buttons().find((b) => b.textContent.trim() === T.uploadButton))).click();
  (await until("the sheet card", () => document.querySelector("article.pj-sheet-card .pj-sheet-card__thumb"))).click();
  await until("the open sheet", () => canvas() && status().includes("마크업 0개"));
  const box = canvas().getBoundingClientRect();
  return { path: location.pathname, box: { x: box.x, y: box.y, width: box.width, height: box.height } };
`;
}

const FIND_MARKUP = `${PRELUDE}
  await signInIfAsked();
  await until("the saved rectangle", () => canvas() && status().includes("마크업 1개"));
  return { path: location.pathname, status: status() };
`;

function sessionFor(name: string, startPath: string): Session {
  const { server } = road;
  return h.session(name, {
    NORVANE_SHELL_TEST_WEB_DIST: dist,
    NORVANE_SHELL_TEST_BACKEND_URL: server.apiUrl,
    NORVANE_SHELL_TEST_WEB_ORIGIN: server.webOrigin,
    NORVANE_SHELL_TEST_START_PATH: startPath,
  });
}

describe("the main road in the desktop window", () => {
  it("signs in, uploads and opens a PDF sheet, autosaves a drawn rectangle and finds it after a restart", async () => {
    const { server } = road;
    const client = server.client();
    expect((await client.auth.signUp({ email, password: PASSWORD })).error).toBeNull();
    const { data: project, error } = await client.from("projects").insert({ name: "Desk road" }).select("id").single();
    expect(error).toBeNull();

    const s = sessionFor("road", `/projects/${project!.id}/sheets`);
    const pdf = (await editorSheetPdf()).toString("base64");
    const { child, result } = await h.runInPage(s, uploadAndOpen(pdf));
    expect(result.hookError).toBeUndefined();
    expect(result.path).toMatch(new RegExp(`^/projects/${project!.id}/sheets/[0-9a-f-]{36}$`));

    const main = h.shellWindows()[0]!;
    const rectangle = [{ x: 250, y: 600 }, { x: 300, y: 650 }, { x: 350, y: 700 }];
    await h.keyThenDrag(main, "r", rectangle.map((point) => fitScreenPoint(result.box, point)));

    const sheetId = result.path.split("/").pop();
    const rows = () => server.sql(`select kind from public.markups where sheet_id = '${sheetId}' and deleted_at is null`);
    for (let i = 0; i < 300 && (await rows()) === ""; i++) await sleep(100);
    expect(await rows()).toBe("rect");
    await stop(child);

    const again = await h.runInPage(sessionFor("road", result.path), FIND_MARKUP);
    expect(again.result).toMatchObject({ path: result.path });
    expect(again.result.status).toContain("마크업 1개");
    await stop(again.child);
  });
});
