import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../text/translator";
import { captureEditorCanvas } from "./editor-screenshot";
import { HelpFeedbackMenu } from "./HelpFeedbackMenu";
import { VocFeedbackDialog } from "./VocFeedbackDialog";

const { submit } = vi.hoisted(() => ({ submit: vi.fn() }));
vi.mock("./submit-feedback", async (original) => ({
  ...(await original<typeof import("./submit-feedback")>()),
  submitFeedback: submit,
}));

afterEach(() => {
  cleanup();
  submit.mockReset();
  document.body.innerHTML = "";
  vi.useRealTimers();
});

const t = translatorFor("ko");
const sendButton = () => screen.getByRole("button", { name: /보내기|보내는 중/ }) as HTMLButtonElement;
const subjectInput = () => screen.getByPlaceholderText("한 줄 요약") as HTMLInputElement;

describe("VocFeedbackDialog", () => {
  function Dialog(props: { open: boolean; screenshot?: string; onClose?: () => void }) {
    return <VocFeedbackDialog t={t} projectId="p-1" onClose={props.onClose ?? (() => {})} {...props} />;
  }

  it("keeps send disabled for a blank subject and sends the trimmed fields", async () => {
    submit.mockResolvedValue({ id: "v-1", error: null });
    render(<Dialog open />);
    fireEvent.change(subjectInput(), { target: { value: "   " } });
    expect(sendButton().disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "버그 신고" }));
    fireEvent.change(subjectInput(), { target: { value: "  확대가 느립니다 " } });
    fireEvent.change(screen.getByPlaceholderText("자세한 내용을 적어주세요 (선택)"), { target: { value: " A-101에서 \n" } });
    fireEvent.click(sendButton());
    expect(await screen.findByText("감사합니다!")).toBeTruthy();
    expect(submit).toHaveBeenCalledWith("bug", "확대가 느립니다", "A-101에서", "p-1");
  });

  it("keeps the text after a failed send and shows the error, or the general one when empty", async () => {
    submit.mockResolvedValueOnce({ id: null, error: "Supabase 미설정" }).mockResolvedValueOnce({ id: null, error: "" });
    render(<Dialog open />);
    fireEvent.change(subjectInput(), { target: { value: "제목" } });
    fireEvent.click(sendButton());
    expect((await screen.findByRole("alert")).textContent).toBe("Supabase 미설정");
    expect(subjectInput().value).toBe("제목");
    fireEvent.click(sendButton());
    await vi.waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe("전송에 실패했습니다. 잠시 후 다시 시도해주세요."),
    );
  });

  it("shows the sending label and ignores a second submit meanwhile", async () => {
    let answer: (value: unknown) => void = () => {};
    submit.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    render(<Dialog open />);
    fireEvent.change(subjectInput(), { target: { value: "제목" } });
    fireEvent.click(sendButton());
    expect(sendButton().textContent).toBe("보내는 중…");
    expect(sendButton().disabled).toBe(true);
    fireEvent.submit(subjectInput().form!);
    expect(submit).toHaveBeenCalledTimes(1);
    await act(async () => answer({ id: "v", error: null }));
  });

  it("opens empty again after a send", async () => {
    submit.mockResolvedValue({ id: "v-1", error: null });
    const view = render(<Dialog open />);
    fireEvent.change(subjectInput(), { target: { value: "제목" } });
    fireEvent.click(sendButton());
    await screen.findByText("감사합니다!");
    view.rerender(<Dialog open={false} />);
    view.rerender(<Dialog open />);
    expect(subjectInput().value).toBe("");
    expect(screen.getByRole("button", { name: "기능 요청" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("offers the screenshot only when there is one", () => {
    const view = render(<Dialog open />);
    expect(screen.queryByText("스크린샷")).toBeNull();
    view.rerender(<Dialog open screenshot="data:image/png;base64,iVBORw0KGgo=" />);
    expect(screen.getByRole("img", { name: "스크린샷" })).toBeTruthy();
    const saved: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      saved.push(`${this.download} ${this.href.slice(0, 5)}`);
    });
    fireEvent.click(screen.getByText("이미지 저장"));
    click.mockRestore();
    // Saved as a file through the downloads, so the desktop shell's save dialog takes it.
    expect(saved).toEqual(["norvane-bug.png blob:"]);
  });
});

describe("HelpFeedbackMenu", () => {
  const renderMenu = (onHelp = vi.fn()) => {
    render(<HelpFeedbackMenu t={t} projectId="p-1" onHelp={onHelp} />);
    return { onHelp, button: screen.getByRole("button", { name: "도움말·의견" }) };
  };

  it("opens a menu, moves with the arrow keys and closes on Escape or a press outside", async () => {
    vi.useFakeTimers();
    const { button } = renderMenu();
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    const items = screen.getAllByRole("menuitem");
    expect(items.map((item) => item.textContent)).toEqual(["도움말", "의견 보내기", "버그 신고 (스크린샷)"]);
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(items[0]!, { key: "ArrowUp" });
    expect(document.activeElement).toBe(items[2]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(button);

    fireEvent.click(button);
    act(() => vi.advanceTimersByTime(1));
    fireEvent.pointerDown(screen.getByRole("menu"));
    expect(screen.queryByRole("menu")).not.toBeNull();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button.getAttribute("aria-expanded")).toBe("false");
  });

  it("calls onHelp, and opens feedback as a feature request without a screenshot", () => {
    const { onHelp, button } = renderMenu();
    fireEvent.click(button);
    fireEvent.click(screen.getByRole("menuitem", { name: "도움말" }));
    expect(onHelp).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(button);
    fireEvent.click(screen.getByRole("menuitem", { name: "의견 보내기" }));
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByRole("button", { name: "기능 요청" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("opens a bug report, without a screenshot block outside the editor", () => {
    const { button } = renderMenu();
    fireEvent.click(button);
    fireEvent.click(screen.getByRole("menuitem", { name: "버그 신고 (스크린샷)" }));
    expect(screen.getByRole("button", { name: "버그 신고" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByText("스크린샷")).toBeNull();
  });
});

describe("captureEditorCanvas", () => {
  it("reads the first editor canvas, and gives none for a tainted one or none at all", () => {
    expect(captureEditorCanvas()).toBeUndefined();
    const plain = document.createElement("canvas");
    const editor = document.createElement("canvas");
    editor.setAttribute("data-editor-canvas", "");
    editor.toDataURL = () => "data:image/png;base64,AAAA";
    document.body.append(plain, editor);
    expect(captureEditorCanvas()).toBe("data:image/png;base64,AAAA");
    editor.toDataURL = () => {
      throw new DOMException("tainted", "SecurityError");
    };
    expect(captureEditorCanvas()).toBeUndefined();
  });
});
