// A new form whose submit failed after its row was created is retried on that row, never
// created twice (a daily log would meet its own date; an inspection would be doubled).
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { ToastProvider } from "../../core/feedback/toast";
import type { ProjectView } from "../../projects/service";
import { LangContext } from "../../text/lang";
import { DailyLogDialog } from "./DailyLogDialog";
import { InspectionDialog } from "./InspectionDialog";

const service = vi.hoisted(() => ({
  createDailyLog: vi.fn(async () => ({ id: "log-1" })),
  updateDailyLog: vi.fn(async () => {}),
  submitDailyLog: vi.fn(async () => {}),
  deleteDailyLog: vi.fn(async () => {}),
  createInspectionLog: vi.fn(async () => ({ id: "insp-1" })),
  updateInspectionLog: vi.fn(async () => {}),
  submitInspectionLog: vi.fn(async () => {}),
  deleteInspectionLog: vi.fn(async () => {}),
}));
vi.mock("./service", () => service);

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

const project = { id: "p", members: [{ id: "me", name: "김현장" }], lat: null, lng: null } as unknown as ProjectView;

function open(dialog: "daily" | "inspection", onDone = vi.fn()) {
  const props = { log: null, project, meId: "me", canWrite: true, onDone };
  render(
    <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
      <ToastProvider>
        <ConfirmProvider>{dialog === "daily" ? <DailyLogDialog {...props} /> : <InspectionDialog {...props} />}</ConfirmProvider>
      </ToastProvider>
    </LangContext.Provider>,
  );
  return onDone;
}

async function submitConfirmed(): Promise<void> {
  fireEvent.click(screen.getByRole("button", { name: "Submit" }));
  const dialogs = await screen.findAllByRole("dialog");
  const confirm = dialogs[dialogs.length - 1]!;
  fireEvent.click([...confirm.querySelectorAll("button")].find((b) => b.textContent === "Submit")!);
}

it.each([
  ["daily", service.createDailyLog, service.updateDailyLog, service.submitDailyLog, "log-1"],
  ["inspection", service.createInspectionLog, service.updateInspectionLog, service.submitInspectionLog, "insp-1"],
] as const)("retries a failed %s submit on the row the first attempt created", async (kind, create, update, submit, id) => {
  submit.mockRejectedValueOnce(new Error("network down"));
  const onDone = open(kind);
  await submitConfirmed();
  expect(await screen.findByText("network down")).toBeTruthy();
  await submitConfirmed();
  await waitFor(() => expect(onDone).toHaveBeenCalledWith(true));
  expect(create).toHaveBeenCalledTimes(1);
  expect(update).toHaveBeenCalledWith(null, id, expect.anything());
  expect(submit).toHaveBeenLastCalledWith(null, id);
});

it("reloads the list when a dialog that created its row is closed after a failure", async () => {
  service.submitDailyLog.mockRejectedValueOnce(new Error("network down"));
  const onDone = open("daily");
  await submitConfirmed();
  await screen.findByText("network down");
  fireEvent.click(screen.getByRole("button", { name: "Close" }));
  expect(onDone).toHaveBeenCalledWith(true);
});
