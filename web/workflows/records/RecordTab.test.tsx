import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RecordTab, type RecordTabProps } from "./RecordTab";
import { SearchFilter } from "./RecordTabParts";

afterEach(cleanup);

type Row = { id: string; number: number; title: string };
const text = {
  count: (n: number) => `${n} rows`, new: "New", emptyAll: "None yet", emptyFiltered: "None match", loadError: "Could not load",
  exportCsv: "Export", exportEmptyHint: "Nothing to export", filter: { clear: "Clear", resultCount: (s: number, t: number) => `${s} / ${t}` },
};

function tab(load: () => Promise<Row[]>, props: Partial<RecordTabProps<Row, { q: string }, "number" | "title", "number">> = {}) {
  render(
    <RecordTab<Row, { q: string }, "number" | "title", "number">
      text={text} load={load} canCreate noFilter={{ q: "" }} isFilterActive={(f) => f.q !== ""}
      apply={(rows, f, sort) => rows.filter((r) => r.title.includes(f.q)).sort((a, b) => sort.direction * (a.number - b.number))}
      filters={(f, set) => <SearchFilter label="Search" placeholder="" value={f.q} onChange={(q) => set({ q })} />}
      columns={["number", "title"]} columnLabels={{ number: "No.", title: "Title" }} sortKeys={["number"]}
      cells={(r) => <><td>#{r.number}</td><td>{r.title}</td></>} onExport={vi.fn()}
      create={(done) => <button type="button" onClick={() => done({ id: "c", number: 3, title: "gamma" })}>make</button>}
      detail={(r, close) => <div role="dialog" aria-label={`#${r.number}`}><button type="button" onClick={close}>close</button></div>}
      {...props}
    />,
  );
}

describe("record tab", () => {
  it("counts once loaded, filters with a clear button, and tells an empty list from an empty filter", async () => {
    let loaded: (rows: Row[]) => void = () => {};
    tab(() => new Promise((resolve) => (loaded = resolve)));
    // No count is known while the list loads.
    expect(screen.getByRole("heading").getAttribute("aria-busy")).toBe("true");
    expect(screen.getByRole("heading").textContent).toBe("");
    loaded([{ id: "a", number: 1, title: "alpha" }, { id: "b", number: 2, title: "beta" }]);
    await screen.findByRole("heading", { name: "2 rows" });
    fireEvent.change(screen.getByRole("searchbox", { name: "Search" }), { target: { value: "zeta" } });
    expect(screen.getByRole("heading").textContent).toBe("0 / 2");
    expect(screen.getByText("None match")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Export" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(screen.getAllByRole("row")).toHaveLength(3);
    cleanup();
    tab(async () => []);
    await screen.findByText("None yet");
  });

  it("opens the focus record once it loads, and a created one after the reload", async () => {
    const rows: Row[] = [{ id: "a", number: 1, title: "alpha" }];
    const load = vi.fn(async () => [...rows]);
    tab(load, { focusId: "a" });
    fireEvent.click(await screen.findByRole("button", { name: "close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    rows.push({ id: "c", number: 3, title: "gamma" });
    fireEvent.click(screen.getByRole("button", { name: "make" }));
    await screen.findByRole("dialog", { name: "#3" });
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("shows the backend's message, or the family's text when it has none", async () => {
    tab(async () => Promise.reject(new Error("permission denied")));
    expect((await screen.findByRole("alert")).textContent).toBe("permission denied");
    cleanup();
    tab(async () => Promise.reject(new Error("")));
    expect((await screen.findByRole("alert")).textContent).toBe("Could not load");
  });
});
