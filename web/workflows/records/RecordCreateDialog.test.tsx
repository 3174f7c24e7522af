import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SheetView } from "../../projects/service";
import { RecordCreateDialog } from "./RecordCreateDialog";
import type { RecordPinDraft } from "./types";

afterEach(cleanup);

const texts = { title: "New record", pinSheet: "Drawing to pin", pinSheetNone: "None", submit: "Create", cancel: "Cancel" };
const sheets = [{ id: "s1", code: "S-201", name: "Footing plan" }] as unknown as SheetView[];

function Dialog({ create, onCreated }: { create: (pin: RecordPinDraft) => Promise<{ id: string }>; onCreated: () => void }) {
  const [title, setTitle] = useState("");
  return (
    <RecordCreateDialog texts={texts} sheets={sheets} fields={null} after={null} create={create} onClose={vi.fn()} onCreated={onCreated}
      required={{ label: "Title", message: "Enter a title.", value: title, onChange: setTitle }} />
  );
}

describe("record create dialog", () => {
  it("refuses a blank title with focus back, pins on a chosen drawing at page 0, 0, 0, and keeps a refusal on screen", async () => {
    const create = vi.fn(async (_pin: RecordPinDraft) => ({ id: "r" }));
    const onCreated = vi.fn();
    render(<Dialog create={create} onCreated={onCreated} />);
    const title = screen.getByLabelText("Title");
    fireEvent.change(title, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(screen.getByRole("alert").textContent).toBe("Enter a title.");
    expect(document.activeElement).toBe(title);
    expect(create).not.toHaveBeenCalled();

    fireEvent.change(title, { target: { value: "Steel" } });
    fireEvent.change(screen.getByLabelText("Drawing to pin"), { target: { value: "s1" } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await vi.waitFor(() => expect(onCreated).toHaveBeenCalledWith({ id: "r" }));
    expect(create).toHaveBeenCalledWith({ sheetId: "s1", page: 0, x: 0, y: 0 });

    create.mockRejectedValueOnce(new Error("new row violates row-level security policy"));
    fireEvent.change(screen.getByLabelText("Drawing to pin"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect((await screen.findByRole("alert")).textContent).toBe("new row violates row-level security policy");
    expect(create).toHaveBeenLastCalledWith({});
    expect(onCreated).toHaveBeenCalledTimes(1);
  });
});
