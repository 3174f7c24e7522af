import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import { BUILT_IN_CRACK_SET, newSurveyEntry, type SurveyEntry } from "../model";
import { areaFloors } from "./AreasDialog";
import { loadSurveyAreas, openSurveyStore, draftKey } from "../store/offlineStore";
import { SurveyScreen, seedAreas } from "./SurveyScreen";

// The page's survey store opens once, on the first screen: give it a database.
vi.stubGlobal("indexedDB", new IDBFactory());
// The store and the screen's first reads are slow on a loaded machine: wait on them longer.
configure({ asyncUtilTimeout: 10_000 });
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
    await waitFor(() => expect((screen.getByRole("button", { name: "다음" }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole("button", { name: "보" }));
    fireEvent.click(screen.getByRole("button", { name: "수직균열" }));
    fireEvent.click(screen.getByRole("button", { name: "0.3" }));
    fireEvent.click(screen.getByRole("button", { name: "길이" }));
    const pad = screen.getByRole("dialog", { name: "길이" });
    for (const key of ["1", "2", ".", ".", "5"]) fireEvent.click(within(pad).getByRole("button", { name: key }));
    fireEvent.click(within(pad).getByRole("button", { name: "확인" }));
    fireEvent.click(screen.getByRole("button", { name: "다음" }));
    expect(await screen.findByText("2", { selector: "h3 *, h3" , exact: false })).toBeTruthy();
    const store = await openSurveyStore();
    const stored = async () => (await store.load(draftKey("p1", "s1", "지상 1층 수직부재", null)))?.entries ?? [];
    await waitFor(async () => expect((await stored()).map((e) => e.surveyedAt !== null)).toEqual([true]));
    expect((await stored())[0]!.values).toMatchObject({ member: "보", defect_type: "수직균열", width_mm: 0.3, length_mm: 12.5 });
    fireEvent.click(screen.getByRole("button", { name: "닫기" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    cleanup();
    expect(document.body.dataset.surveyOpen).toBeUndefined();
  });

  it("renumbers the area in reading order with a preview, and undo restores the numbers", async () => {
    const store = await openSurveyStore();
    expect(store.ready).toBe(true);
    const pinned = (no: string, uid: string, x: number, y: number) => ({ ...newSurveyEntry(no, uid, BUILT_IN_CRACK_SET.defs), pin: { page: 0, anchor: { x, y }, balloon: { x, y }, rotation: 0 } });
    const entries = [pinned("1", "low", 0.5, 0.9), pinned("2", "high", 0.5, 0.1), pinned("3", "mid", 0.5, 0.5)];
    await store.save(draftKey("p1", "s2", "지상 1층 수직부재", null), { sheetId: "s2", projectId: "p1", area: "지상 1층 수직부재", surveyId: null, setKey: "crack_survey", entries, recent: {} });
    render(
      <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
        <SurveyScreen file={null} sheetId="s2" projectId="p1" orgId={null} online={false} onClose={() => undefined} sheetFloor="1F" title="현장" fileName="평면도" surveyId={null} client={null} />
      </LangContext.Provider>,
    );
    const rail = await screen.findByRole("list", { name: "기록 목록" });
    const order = () => [...rail.querySelectorAll("button")].map((b) => b.querySelector("b")?.textContent);
    await waitFor(() => expect(order()).toEqual(["1", "2", "3"]));
    fireEvent.click(screen.getByRole("button", { name: "번호 정리" }));
    const dialog = await screen.findByRole("dialog", { name: "번호 다시 매기기" });
    expect(dialog.textContent).toContain("3건 중 3건의 번호가 바뀝니다");
    fireEvent.click(within(dialog).getByRole("button", { name: "적용" }));
    expect(screen.getByRole("status").textContent).toBe("3건의 번호를 바꿨습니다");
    const saved = async () => Object.fromEntries(((await store.load(draftKey("p1", "s2", "지상 1층 수직부재", null)))?.entries ?? []).map((e) => [e.uid, e.no]));
    // Top to bottom: high, mid, low.
    await waitFor(async () => expect(await saved()).toEqual({ high: "1", mid: "2", low: "3" }));
    expect(screen.getByRole("heading", { level: 3 }).textContent).toContain("#4");
    fireEvent.click(screen.getByRole("button", { name: "번호 되돌리기" }));
    await waitFor(async () => expect(await saved()).toEqual({ low: "1", high: "2", mid: "3" }));
  });

  it("lists the floors of an area spec deepest first, roof and penthouse without vertical members", () => {
    expect(areaFloors({ basements: 2, aboveGround: 1, roof: true, penthouse: true }).map((f) => [f.floor, f.areas.map((a) => a.name)])).toEqual([
      ["지하 2층", ["지하 2층 수직부재", "지하 2층 바닥 수평부재"]],
      ["지하 1층", ["지하 1층 수직부재", "지하 1층 바닥 수평부재"]],
      ["지상 1층", ["지상 1층 수직부재", "지상 1층 바닥 수평부재"]],
      ["지붕층", ["지붕층 바닥 수평부재"]],
      ["옥탑층", ["옥탑층 바닥 수평부재"]],
    ]);
  });

  it("creates areas on the sheet, keeps them on the device and switches to the first new one", async () => {
    const store = await openSurveyStore();
    const screenOf = () => (
      <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
        <SurveyScreen file={null} sheetId="s3" projectId="p1" orgId={null} online={false} onClose={() => undefined} sheetFloor="1F" title="현장" fileName="평면도" surveyId={null} client={null} />
      </LangContext.Provider>
    );
    render(screenOf());
    fireEvent.click(await screen.findByRole("button", { name: "구역 추가" }));
    const dialog = screen.getByRole("dialog", { name: "구역 만들기" });
    expect(within(within(dialog).getByRole("group", { name: "지상 1층" })).getByRole("button", { name: "수직부재 · 있음" })).toHaveProperty("disabled", true);
    fireEvent.click(within(dialog).getByRole("button", { name: "지하 +" }));
    fireEvent.click(within(within(dialog).getByRole("group", { name: "지하 2층" })).getByRole("button", { name: "수직부재" }));
    expect(dialog.textContent).toContain("4개 중 1개 선택");
    fireEvent.click(within(dialog).getByRole("button", { name: "구역 1개 만들기" }));
    await waitFor(() => expect(screen.getByRole("button", { name: /지하 2층 수직부재/ }).getAttribute("aria-pressed")).toBe("true"));
    await waitFor(async () => expect((await loadSurveyAreas(store, "p1", "s3"))?.created).toEqual(["지하 2층 수직부재"]));
    cleanup();
    render(screenOf());
    expect(await screen.findByRole("button", { name: /지하 2층 수직부재/ })).toBeTruthy();
  });

  it("lists the sheet's entries by area with filters and opens one in another area", async () => {
    const store = await openSurveyStore();
    const e = (no: string, uid: string, pinned: boolean) => ({
      ...newSurveyEntry(no, uid, BUILT_IN_CRACK_SET.defs),
      pin: pinned ? { page: 0, anchor: { x: 0.5, y: 0.5 }, balloon: { x: 0.5, y: 0.5 }, rotation: 0 } : null,
    });
    const save = (area: string, entries: SurveyEntry[]) =>
      store.save(draftKey("p1", "s4", area, null), { sheetId: "s4", projectId: "p1", area, surveyId: null, setKey: "crack_survey", entries, recent: {} });
    await save("지상 1층 수직부재", [e("10", "a10", true), e("2", "a2", true)]);
    await save("지상 1층 바닥 수평부재", [e("1", "b1", false)]);
    render(
      <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
        <SurveyScreen file={null} sheetId="s4" projectId="p1" orgId={null} online={false} onClose={() => undefined} sheetFloor="1F" title="현장" fileName="평면도" surveyId={null} client={null} />
      </LangContext.Provider>,
    );
    await waitFor(() => expect((screen.getByRole("button", { name: "목록" }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole("button", { name: "목록" }));
    const dialog = await screen.findByRole("dialog", { name: "기록 목록" });
    const rows = async (area: string) => [...(await within(dialog).findByRole("region", { name: area })).querySelectorAll("b")].map((b) => b.textContent);
    expect(await rows("지상 1층 수직부재")).toEqual(["#2", "#10"]);
    fireEvent.click(within(dialog).getByRole("button", { name: "위치 없음 1" }));
    expect(dialog.textContent).toContain("3건 중 1건");
    expect(within(dialog).queryByRole("region", { name: "지상 1층 수직부재" })).toBeNull();
    fireEvent.click(within(within(dialog).getByRole("region", { name: "지상 1층 바닥 수평부재" })).getByRole("button"));
    await waitFor(() => expect(screen.getByRole("button", { name: /지상 1층 바닥 수평부재/ }).getAttribute("aria-pressed")).toBe("true"));
    await waitFor(() => expect(screen.getByRole("heading", { level: 3 }).textContent).toContain("#1"));
  });

  it("falls back to the file picker without a camera, keeps the photo and opens its focus dialog", async () => {
    const store = await openSurveyStore();
    render(
      <LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>
        <SurveyScreen file={null} sheetId="s5" projectId="p1" orgId={null} online={false} onClose={() => undefined} sheetFloor="1F" title="현장" fileName="평면도" surveyId={null} client={null} />
      </LangContext.Provider>,
    );
    await waitFor(() => expect((screen.getByRole("button", { name: "사진" }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole("button", { name: "사진" }));
    expect(screen.getByRole("status").textContent).toBe("카메라를 쓸 수 없습니다 · 기기의 사진 선택으로 엽니다");
    const photo = new File([new Uint8Array([1, 2, 3])], "crack.heic", { type: "image/heic" });
    fireEvent.change(screen.getByTestId("survey-photo-input"), { target: { files: [photo] } });
    const dialog = await screen.findByRole("dialog", { name: "사진 초점" });
    const area = within(dialog).getByTestId("survey-focus-photo");
    area.getBoundingClientRect = () => ({ left: 0, top: 0, width: 200, height: 100, right: 200, bottom: 100, x: 0, y: 0, toJSON: () => ({}) });
    fireEvent.pointerDown(area, { clientX: 50, clientY: 25 });
    fireEvent.pointerUp(area);
    fireEvent.click(within(dialog).getByRole("button", { name: "적용" }));
    fireEvent.click(screen.getByRole("button", { name: "다음" }));
    await waitFor(async () => {
      const [entry] = (await store.load(draftKey("p1", "s5", "지상 1층 수직부재", null)))?.entries ?? [];
      expect(entry?.photos).toEqual([{ path: expect.stringMatching(/^local:/), caption: "", focus: { x: 0.25, y: 0.25, r: 0.32 } }]);
    });
  });
});
