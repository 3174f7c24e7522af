import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { dictionaryFor } from "../../text/dictionary";
import { GuestAttachments } from "./GuestAttachments";

afterEach(cleanup);
const text = dictionaryFor("en").external;

describe("guest attachment slot", () => {
  // Without a backend every upload that passes the checks fails on its first request.
  it.each([
    ["a PDF on the issue form, refused by the issue upload", "issue", "plan.pdf", "application/pdf", text.attachTypeError],
    ["a GIF on the submittal form, refused by the page", "submittal", "a.gif", "image/gif", text.attachTypeError],
    ["a PNG that reaches the upload", "issue", "a.png", "image/png", text.attachError],
  ] as const)("%s", async (_name, kind, name, type, message) => {
    const busy = vi.fn();
    const { container } = render(<GuestAttachments kind={kind} token="t" text={text} sending={false} onBusyChange={busy} />);
    const input = container.querySelector("input[type=file]") as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File([new Uint8Array(4)], name, { type })] } });
    expect((await screen.findByRole("alert")).textContent).toBe(message);
    expect(input.value).toBe("");
    expect(screen.getByRole("button", { name: text.attach })).toBeTruthy();
  });

  it("names the issue photo limit and is closed while the response is sent", () => {
    render(<GuestAttachments kind="issue" token="t" text={text} sending onBusyChange={() => {}} />);
    expect(screen.getByText(text.issuePhotoHint(10))).toBeTruthy();
    expect((screen.getByRole("button", { name: text.attach }) as HTMLButtonElement).disabled).toBe(true);
  });
});
