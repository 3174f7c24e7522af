import { resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createProject, PASSWORD as password, repo, samplePdf, signUp, startAppRoad, uploadDrawing, type AppRoad } from "../support/app-road";

// RFIs and submittals end to end in Chromium against the real server: a manager asks, answers
// and turns the answer into an issue at the RFI's pin; a guest answers another RFI once through
// a link, and a revoked link shows only the invalid card; a submittal is reviewed, compiled,
// resubmitted and takes a guest's opinion; a guest attaches a PDF to another submittal.

const dist = resolve(repo, process.env.NORVANE_RFI_WEB_DIST ?? "build/web-rfi-road");

let road: AppRoad;

beforeAll(async () => {
  road = await startAppRoad(dist);
}, 240_000);

// Every test opens its own visitors; left open, they pile up browsers on a small machine.
afterEach(async () => {
  await road?.closeVisitors();
});

afterAll(async () => {
  await road?.stop();
});

describe("RFIs in Chromium", () => {
  const email = `rfi-${Date.now()}@example.com`;
  let projectPath = "";

  it("creates an RFI pinned to a drawing, answers it and converts it into an issue", async () => {
    const page = await road.visitor("/", "signup");
    await signUp(page, email);
    projectPath = await createProject(page, "RFI tower");
    await uploadDrawing(page, "S-201.pdf", await samplePdf());

    await page.goto(road.server.webOrigin + projectPath + "/rfi");
    await page.getByRole("button", { name: "New RFI" }).click();
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.getByRole("alert").filter({ hasText: "Enter a subject." }).waitFor();
    await page.getByLabel("Subject").fill("Footing rebar spacing");
    await page.getByLabel("Question").fill("Is D13 @200 right?");
    await page.getByLabel("Drawing to pin").selectOption({ label: "S-201" });
    await page.getByRole("button", { name: "Create", exact: true }).click();

    const drawer = page.getByRole("dialog", { name: "RFI #1" });
    await drawer.waitFor();
    await drawer.getByText("Pinned on a drawing").waitFor();
    await expect.poll(() => drawer.getByRole("button", { name: "Create an issue from this RFI" }).isDisabled()).toBe(true);
    await drawer.getByLabel("Official answer").fill("Use D13 @150.");
    await drawer.getByRole("button", { name: "Post answer" }).click();
    await drawer.getByText("Use D13 @150.").waitFor();
    const convert = drawer.getByRole("button", { name: "Create an issue from this RFI" });
    await expect.poll(() => convert.isEnabled()).toBe(true);
    await convert.click();
    await drawer.getByText("Linked to issue #1").waitFor();

    const owner = road.server.client();
    await owner.auth.signInWithPassword({ email, password });
    const { data } = await owner.from("issues").select("title, description, source_rfi_id, pin_x, pin_y, page_index");
    expect(data).toMatchObject([{ title: "Footing rebar spacing", description: "Use D13 @150.", pin_x: 0, pin_y: 0, page_index: 0 }]);

    // Reopening the drawer shows the linked issue instead of the button.
    await page.keyboard.press("Escape");
    await page.getByRole("row", { name: /Footing rebar spacing/ }).click();
    await page.getByRole("dialog", { name: "RFI #1" }).getByText("Linked to issue #1").waitFor();
    await page.keyboard.press("Escape");
  });

  it("a guest answers through a link once; a revoked link shows the invalid card", async () => {
    const page = await road.visitor(projectPath + "/rfi", "login");
    await page.getByRole("textbox", { name: "Email" }).fill(email);
    await page.getByLabel("Password", { exact: true }).fill(password);
    await page.getByRole("button", { name: "Log in", exact: true }).click();
    await page.getByRole("button", { name: "New RFI" }).click();
    await page.getByLabel("Subject").fill("Window insulation");
    await page.getByLabel("Question").fill("How thick?");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    const drawer = page.getByRole("dialog", { name: "RFI #2" });
    await drawer.getByRole("button", { name: "Create link" }).click();
    const field = drawer.getByRole("textbox", { name: "Guest links" });
    await field.waitFor();
    const link = await field.inputValue();
    expect(link).toMatch(new RegExp(`^${road.server.webOrigin}/external/[A-Za-z0-9_-]{43}$`));

    const guest = await road.visitor(new URL(link).pathname, "login");
    await guest.getByRole("heading", { name: "RFI #2 Window insulation" }).waitFor();
    await guest.getByText("How thick?").waitFor();
    await guest.getByRole("textbox", { name: "Write an answer" }).fill("50 mm mineral wool.");
    await guest.getByRole("button", { name: "Send" }).click();
    await guest.getByText("Your answer was sent. Thank you.").waitFor();
    await guest.reload();
    await guest.getByText("Your answer was sent. Thank you.").waitFor();
    expect(await guest.getByRole("textbox").count()).toBe(0);

    // The member's drawer shows the guest's answer, signed "External".
    await page.keyboard.press("Escape");
    await page.reload();
    await page.getByRole("row", { name: /Window insulation/ }).click();
    const reopened = page.getByRole("dialog", { name: "RFI #2" });
    await reopened.getByText("50 mm mineral wool.").waitFor();
    await reopened.getByText(/^Answered by External · /).waitFor();
    await reopened.getByText("Answered", { exact: true }).first().waitFor();

    // A second link, revoked, shows only the invalid card.
    await reopened.getByRole("button", { name: "Create link" }).click();
    const second = await reopened.getByRole("textbox", { name: "Guest links" }).inputValue();
    await reopened.getByRole("button", { name: "Revoke" }).first().click();
    await page.getByRole("dialog").getByRole("button", { name: "Revoke" }).last().click();
    await reopened.getByText("Revoked", { exact: true }).waitFor();
    const stale = await road.visitor(new URL(second).pathname, "login");
    await stale.getByText("This link is invalid or has expired.").waitFor();
    expect(await stale.getByText("Window insulation").count()).toBe(0);
  });
});

describe("submittals in Chromium", () => {
  it("reviews, compiles, resubmits as Rev.1 and takes a guest's opinion", async () => {
    const email = `submittal-${Date.now()}@example.com`;
    const page = await road.visitor("/", "signup");
    await signUp(page, email);
    const projectPath = await createProject(page, "Submittal tower");
    await page.goto(road.server.webOrigin + projectPath + "/submittal");
    await page.getByRole("button", { name: "New submittal" }).click();
    const form = page.getByRole("dialog", { name: "New submittal" });
    await form.getByLabel("Title", { exact: true }).fill("Steel shop drawings");
    await form.getByLabel("Type").selectOption("shopDrawing");
    await form.getByLabel("Spec section").fill("KCS 14 31 10");
    await form.getByRole("button", { name: "Create", exact: true }).click();

    const drawer = page.getByRole("dialog", { name: "#1" });
    await drawer.getByLabel("Assign reviewer").selectOption({ index: 1 });
    await drawer.getByRole("button", { name: "Assign reviewer" }).click();
    await drawer.getByText("0/1 answered").waitFor();
    await drawer.getByLabel("Submit review").selectOption("reviseResubmit");
    await drawer.getByRole("button", { name: "Submit review" }).click();
    await drawer.getByText("Reviews suggest: Revise and resubmit").waitFor();
    await drawer.getByRole("button", { name: "In review", exact: true }).click();
    await drawer.getByLabel("Final disposition").selectOption("reviseResubmit");
    await drawer.getByRole("button", { name: "Final disposition" }).click();
    // A manager resubmits through the status button; no second "Resubmit" beside it.
    await drawer.getByRole("button", { name: "Open", exact: true }).click();
    await drawer.getByText("Rev.1", { exact: true }).waitFor();
    await drawer.getByText("0/1 answered").waitFor();
    expect(await drawer.getByRole("button", { name: "Resubmit" }).count()).toBe(0);

    await drawer.getByRole("button", { name: "Create link" }).click();
    const link = await drawer.getByRole("textbox", { name: "Guest links" }).inputValue();
    const guest = await road.visitor(new URL(link).pathname, "login");
    await guest.getByRole("heading", { name: "Submittal #1 Steel shop drawings" }).waitFor();
    await guest.getByText("Type: Shop drawing · Spec section: KCS 14 31 10 · Revision 1").waitFor();
    await guest.getByLabel("Review result (optional)").selectOption("approvedAsNoted");
    await guest.getByRole("textbox", { name: "Write a review opinion" }).fill("Check the splice bolts.");
    await guest.getByRole("button", { name: "Send" }).click();
    await guest.getByText("Your opinion was sent. Thank you.").waitFor();

    await page.keyboard.press("Escape");
    await page.getByRole("row", { name: /Steel shop drawings/ }).click();
    const reopened = page.getByRole("dialog", { name: "#1" });
    await reopened.getByRole("heading", { name: "Outside opinions" }).waitFor();
    await reopened.getByText("Check the splice bolts.").waitFor();
    // The guest's opinion does not count among the member reviews.
    await reopened.getByText("0/1 answered").waitFor();
  });

  it("a guest attaches a PDF through a submittal link and answers; the member's detail lists the file as External", async () => {
    const email = `submittal-file-${Date.now()}@example.com`;
    const page = await road.visitor("/", "signup");
    await signUp(page, email);
    const projectPath = await createProject(page, "Curtain wall tower");
    await page.goto(road.server.webOrigin + projectPath + "/submittal");
    await page.getByRole("button", { name: "New submittal" }).click();
    const form = page.getByRole("dialog", { name: "New submittal" });
    await form.getByLabel("Title", { exact: true }).fill("Curtain wall mock-up");
    await form.getByRole("button", { name: "Create", exact: true }).click();
    const drawer = page.getByRole("dialog", { name: "#1" });
    await drawer.getByRole("button", { name: "Create link" }).click();
    const link = await drawer.getByRole("textbox", { name: "Guest links" }).inputValue();

    const guest = await road.visitor(new URL(link).pathname, "login");
    await guest.getByRole("heading", { name: "Submittal #1 Curtain wall mock-up" }).waitFor();
    const chooser = guest.waitForEvent("filechooser");
    await guest.getByRole("button", { name: "Attach file" }).click();
    await (await chooser).setFiles({ name: "mock-up-test.pdf", mimeType: "application/pdf", buffer: await samplePdf() });
    await guest.getByRole("listitem").filter({ hasText: "mock-up-test.pdf" }).waitFor();
    await guest.getByRole("textbox", { name: "Write a review opinion" }).fill("Test report attached.");
    await guest.getByRole("button", { name: "Send" }).click();
    await guest.getByText("Your opinion was sent. Thank you.").waitFor();

    await page.keyboard.press("Escape");
    await page.getByRole("row", { name: /Curtain wall mock-up/ }).click();
    const reopened = page.getByRole("dialog", { name: "#1" });
    await reopened.getByRole("listitem").filter({ hasText: "mock-up-test.pdf" }).getByText("External").waitFor();
  });
});
