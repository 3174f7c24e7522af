import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../text/lang";
import { openSurveyStore, draftKey } from "./store";
import { SurveyScreen, seedAreas } from "./SurveyScreen";

afterEach(cleanup);

describe("survey screen", () => {
  it.each([
    ["B1, 1F, RF", ["지하 1층 수직부재", "지하 1층 바닥 수평부재", "지상 1층 수직부재", "지상 1층 바닥 수평부재", "지붕층 바닥 수평부재"]],
    [null, ["지하 1층 수직부재", "지상 1층 수직부재", "지붕층 바닥 수평부재", "지상 1층 바닥 수평부재"]],
  ])("seeds the areas of floors %s", (floor, areas) => {
    expect(seedAreas(floor)).toEqual(areas);
  });

  it("records an entry offline, keeps it on the device and marks the page while open", async () => {
    const onClose = vi.fn();
    render(
      <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
        <SurveyScreen file={null} sheetId="s1" projectId="p1" orgId={null} online={false} onClose={onClose} sheetFloor="1F" title="현장" fileName="평면도" surveyId={null} client={null} />
      </LangContext.Provider>,
    );
    expect(document.body.dataset.surveyOpen).toBe("1");
    fireEvent.click(await screen.findByRole("button", { name: "기둥" }));
    fireEvent.click(screen.getByRole("button", { name: "수직균열" }));
    fireEvent.click(screen.getByRole("button", { name: "다음" }));
    expect(await screen.findByText("2", { selector: "h3 *, h3" , exact: false })).toBeTruthy();
    const store = await openSurveyStore();
    if (store.ready) {
      await waitFor(async () => expect((await store.load(draftKey("p1", "s1", "지상 1층 수직부재", null)))?.entries).toHaveLength(1));
    }
    fireEvent.click(screen.getByRole("button", { name: "닫기" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    cleanup();
    expect(document.body.dataset.surveyOpen).toBeUndefined();
  });
});
