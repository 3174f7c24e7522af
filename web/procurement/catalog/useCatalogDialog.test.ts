import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useCatalogDialog } from "./useCatalogDialog";

type Row = { id: string; name: string };
type Form = { name: string };

function setup(failWith?: Error) {
  const create = vi.fn(async (_fields: string) => (failWith ? Promise.reject(failWith) : undefined));
  const update = vi.fn(async (_id: string, _fields: string) => undefined);
  const saved = vi.fn(async () => undefined);
  const hook = renderHook(() =>
    useCatalogDialog<Row, Form, string>({
      t: (key) => `t:${key}`,
      empty: { name: "" },
      formOf: (row) => ({ name: row.name }),
      check: (form) => (form.name.trim() ? { ok: true, fields: form.name.trim() } : { ok: false, errorKey: "name_required" }),
      create,
      update,
      saved,
    }),
  );
  return { hook, create, update, saved };
}

describe("useCatalogDialog", () => {
  it("creates from a new form, updates an edited row, and closes after the save", async () => {
    const { hook, create, update, saved } = setup();
    act(() => hook.result.current.open(null));
    act(() => hook.result.current.setField("name", "  철근 "));
    await act(() => hook.result.current.save());
    expect(create).toHaveBeenCalledWith("철근");
    expect(saved).toHaveBeenCalledTimes(1);
    expect(hook.result.current.dialog).toBeNull();

    act(() => hook.result.current.open({ id: "r1", name: "레미콘" }));
    expect(hook.result.current.dialog?.form).toEqual({ name: "레미콘" });
    await act(() => hook.result.current.save());
    expect(update).toHaveBeenCalledWith("r1", "레미콘");
  });

  it("keeps the dialog and what was typed when the check or the save fails", async () => {
    const { hook, create } = setup(new Error("refused"));
    act(() => hook.result.current.open(null));
    await act(() => hook.result.current.save());
    expect(hook.result.current.error).toBe("t:name_required");
    expect(create).not.toHaveBeenCalled();

    act(() => hook.result.current.setField("name", "철근"));
    await act(() => hook.result.current.save());
    expect(hook.result.current.error).toBe("refused");
    expect(hook.result.current.dialog?.form).toEqual({ name: "철근" });
    expect(hook.result.current.saving).toBe(false);
  });
});
