import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../../text/lang";
import { ShellDialog } from "./ShellModal";
import { ShellColourSwatches, ShellFilePicker, SWATCH_COLOURS } from "./ShellPickers";

afterEach(cleanup);

const english = { lang: "en" as const, setLang: () => {} };

describe("kit pickers and dialog", () => {
  it("a file picker hands over the chosen file, names it in the page's language, and takes the same file twice", () => {
    const onFiles = vi.fn();
    const { rerender } = render(
      <LangContext.Provider value={english}>
        <ShellFilePicker aria-label="Minutes" fileName={null} onFiles={onFiles} />
      </LangContext.Provider>,
    );
    expect(screen.getByText("Choose file")).toBeTruthy();
    expect(screen.getByText("No file chosen")).toBeTruthy();
    const input = screen.getByLabelText("Minutes") as HTMLInputElement;
    const file = new File(["a"], "회의록.txt", { type: "text/plain" });
    fireEvent.change(input, { target: { files: [file] } });
    fireEvent.change(input, { target: { files: [file] } });
    expect(onFiles).toHaveBeenCalledTimes(2);
    expect(onFiles.mock.calls[0]![0]).toEqual([file]);
    rerender(
      <LangContext.Provider value={english}>
        <ShellFilePicker aria-label="Minutes" fileName="회의록.txt" onFiles={onFiles} />
      </LangContext.Provider>,
    );
    expect(screen.getByText("회의록.txt")).toBeTruthy();
  });

  it("colour swatches are one radio group: a click or an arrow key chooses, wrapping at the ends", () => {
    const onChange = vi.fn();
    render(<ShellColourSwatches label="색" value={SWATCH_COLOURS.gray} onChange={onChange} />);
    const group = screen.getByRole("radiogroup", { name: "색" });
    expect(screen.getByRole("radio", { name: "회색" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("radio", { name: "파랑" }));
    fireEvent.keyDown(group, { key: "ArrowLeft" });
    fireEvent.keyDown(group, { key: "ArrowRight" });
    expect(onChange.mock.calls.map(([colour]) => colour)).toEqual([SWATCH_COLOURS.blue, SWATCH_COLOURS.brown, SWATCH_COLOURS.violet]);
  });

  it("a dialog is labelled by its title and closes from its own close button, named in the page's language", () => {
    const onClose = vi.fn();
    render(
      <LangContext.Provider value={english}>
        <ShellDialog title="New RFI" onClose={onClose} footer={<button type="button">Create</button>}>
          <p>body</p>
        </ShellDialog>
      </LangContext.Provider>,
    );
    expect(screen.getByRole("dialog", { name: "New RFI" }).querySelector(".dv-panel")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
