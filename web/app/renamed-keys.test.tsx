// Screens whose texts moved to other keys show what they showed before the move. The
// expected texts are literals on purpose: a caller left on a missing key, or a text swapped
// for its neighbour's, shows here as a changed screen.
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../core/feedback/confirm";
import type { DrawingDocument } from "../documents/drawingDocument";
import { useEditorAi, type AiHost } from "../editor/integrations/useEditorAi";
import { calibrateFromScale } from "../markups/calibration";
import { TakeoffTable } from "../markups/takeoff/TakeoffTable";
import { rectPoints, testMarkup } from "../markups/testMarkup";
import { ChangeOrderPanel } from "../workflows/changeOrders/ChangeOrderPanel";
import { ExternalGuestPage } from "../workflows/guest/ExternalGuestPage";
import type { GuestView } from "../workflows/guest/guest-service";
import { dictionaryFor } from "../text/dictionary";
import { LangContext } from "../text/lang";
import type { Lang } from "../text/language";

const guest = vi.hoisted(() => ({ redeem: (async () => ({})) as (client: unknown, token: string) => Promise<unknown> }));
vi.mock("../workflows/guest/guest-service", async (original) => ({
  ...(await original<typeof import("../workflows/guest/guest-service")>()),
  redeemExternalToken: (client: unknown, token: string) => guest.redeem(client, token),
}));
vi.mock("../workflows/changeOrders/service", async (original) => ({
  ...(await original<typeof import("../workflows/changeOrders/service")>()),
  listChangeOrders: async () => [],
}));
const measurement = vi.hoisted(() => ({ request: async (): Promise<unknown> => undefined }));
vi.mock("../assistant/useAxClient", () => ({
  useAxClient: () => ({ requestMeasurement: () => measurement.request(), suggestions: [], findings: [], answers: [] }),
}));

afterEach(cleanup);

const inLang = (lang: Lang, node: ReactNode) => (
  <LangContext.Provider value={{ lang, setLang: () => {} }}>
    <ConfirmProvider>{node}</ConfirmProvider>
  </LangContext.Provider>
);

describe("texts under their renamed keys", () => {
  const wall = testMarkup({
    id: "m1",
    type: "measurement",
    geometry: { type: "polygon", points: rectPoints(0, 0, 100, 100) },
    payload: { measurement: { type: "area", valueInSqm: 10 } },
  });
  it.each([
    ["ko", ["#", "분류 항목", "종류", "레이어", "페이지", "내용", "측정값", "단위", "단가", "금액", "소스", "상태", "검토", "색"]],
    ["en", ["#", "Subject", "Kind", "Layer", "Page", "Content", "Measure", "Unit", "Unit price", "Amount", "Source", "Status", "Review", "Colour"]],
  ] as const)("the markup list's column heads (%s)", (lang, heads) => {
    render(
      inLang(
        lang,
        <TakeoffTable
          annotations={[wall]}
          calibrationFor={() => calibrateFromScale("1:100")}
          selectedIds={new Set()}
          dock="bottom"
          currentPageIndex={0}
          currentFileId={null}
          scope="all"
          authorNames={{}}
          onSelect={() => {}}
          onCenter={() => {}}
          onHover={() => {}}
          onRename={() => {}}
          onStatusChange={() => {}}
          onUnitPriceChange={() => {}}
        />,
      ),
    );
    const shown = [...document.querySelectorAll("thead th")].map((th) => th.textContent?.trim() ?? "");
    expect(shown).toEqual(heads);
  });

  it.each([
    ["ko", "새 통합변경", ["제목", "사유", "금액 (원)", "설명"], ["등록", "취소"]],
    ["en", "New change order", ["Title", "Reason", "Amount (KRW)", "Description"], ["Create", "Cancel"]],
  ] as const)("the change-order form (%s)", async (lang, open, labels, buttons) => {
    render(inLang(lang, <ChangeOrderPanel project={{ id: "p1", name: "현장", myRole: "owner" }} />));
    fireEvent.click(await screen.findByRole("button", { name: open }));
    for (const label of labels) expect(screen.getByLabelText(label)).toBeTruthy();
    for (const name of buttons) expect(screen.getByRole("button", { name })).toBeTruthy();
  });

  const openRfi: GuestView = {
    project_name: "현장",
    token_scope: "respond",
    responded: false,
    rfi: { number: 3, subject: "기초 철근", body: "간격 확인", status: "open", due_date: null, answer: null, answered_at: null },
  } as unknown as GuestView;
  it.each([
    ["ko", "링크를 확인하는 중…", "유효하지 않거나 만료된 링크입니다.", "발급자에게 새 링크를 요청해 주세요.", "제출"],
    ["en", "Checking the link…", "This link is invalid or has expired.", "Please ask the sender for a new link.", "Send"],
  ] as const)("the guest page while checking, on a bad link and on an open RFI (%s)", async (lang, checking, invalid, hint, submit) => {
    const page = (token: string) => <ExternalGuestPage token={token} lang={lang} setLang={() => {}} theme="light" setTheme={() => {}} />;
    guest.redeem = () => new Promise(() => {});
    render(page("pending"));
    expect(screen.getByRole("status").textContent).toBe(checking);
    cleanup();

    guest.redeem = async () => Promise.reject(new Error("invalid_token"));
    render(page("bad"));
    const alert = await screen.findByRole("alert");
    expect(alert.querySelector("h1")?.textContent).toBe(invalid);
    expect(alert.querySelector("p")?.textContent).toBe(hint);
    cleanup();

    guest.redeem = async () => openRfi;
    render(page("good"));
    expect(await screen.findByRole("button", { name: submit })).toBeTruthy();
  });

  it.each([
    ["ko", "AI 분석 중...", "AI 측정 완료 — 검토 후 수락하세요", "AI 측정 실패"],
    ["en", "AI analysing...", "AI measurement done — review it, then accept", "AI measurement failed"],
  ] as const)("the editor's status line around an AI measurement (%s)", async (lang, analysing, done, failed) => {
    const doc = { getPageSize: () => ({ width: 1000, height: 500 }), pageToBase64: async () => "data:image/jpeg;base64,QUJD" } as unknown as DrawingDocument;
    const setStatus = vi.fn();
    const host: AiHost = {
      dictionary: dictionaryFor(lang),
      doc,
      pageIndex: 0,
      fileId: "f0",
      imageSheet: false,
      calibration: undefined,
      setCalibration: vi.fn(),
      addMarkup: vi.fn(),
      setStatus,
      openTab: vi.fn(),
      canComment: true,
      reloadIssues: vi.fn(),
    };
    const { result } = renderHook(() => useEditorAi(host));
    const corners = [{ x: 0.1, y: 0.1 }, { x: 0.5, y: 0.1 }, { x: 0.5, y: 0.5 }];
    measurement.request = async () => undefined;
    await act(() => result.current.measureRegion(corners));
    measurement.request = async () => Promise.reject(new Error("proxy down"));
    await act(() => result.current.measureRegion(corners));
    expect(setStatus.mock.calls.map(([text]) => text)).toEqual([analysing, done, analysing, failed]);
  });
});
