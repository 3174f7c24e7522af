import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ChunkLoadFailed } from "../../core/chunkImport";
import { LangContext } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { StaleChunkNotice, useStudioAction } from "./useStudioAction";

const t = translatorFor("ko");

function Studio({ work }: { work: () => Promise<unknown> }) {
  const { error, run, stale } = useStudioAction();
  return (
    <>
      <button type="button" onClick={() => void run(work)}>go</button>
      {stale && <StaleChunkNotice t={t} />}
      {error && <p data-testid="error">{error}</p>}
    </>
  );
}

const mount = (work: () => Promise<unknown>) =>
  render(<LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}><Studio work={work} /></LangContext.Provider>);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("studio actions", () => {
  it("turns a module that failed to load into the stale notice with a reload button, and other failures into the error line", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    mount(async () => { throw new ChunkLoadFailed("Failed to fetch dynamically imported module"); });
    fireEvent.click(screen.getByText("go"));
    expect(await screen.findByText(t("tpl_stale_chunk"), { exact: false })).toBeTruthy();
    expect(screen.getByRole("button", { name: "새로고침" })).toBeTruthy();
    expect(screen.queryByTestId("error")).toBeNull();
    cleanup();
    mount(async () => { throw new Error("boom"); });
    fireEvent.click(screen.getByText("go"));
    expect((await screen.findByTestId("error")).textContent).toContain("boom");
    expect(screen.queryByRole("button", { name: "새로고침" })).toBeNull();
  });
});
