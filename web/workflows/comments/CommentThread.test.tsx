import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import { CommentThread, type CommentThreadProps } from "./CommentThread";

const ME = "00000000-0000-4000-8000-000000000001";
const KIM = "00000000-0000-4000-8000-000000000002";
const texts = { heading: "Comments", empty: "No comments.", placeholder: "Write a comment", send: "Send", noRightsNote: "This role cannot write comments" };

afterEach(cleanup);

function thread(overrides: Partial<CommentThreadProps>) {
  const props: CommentThreadProps = {
    texts,
    comments: [],
    authorName: (id) => (id ? "Kim" : "External"),
    projectId: "p",
    members: [
      { id: ME, name: "Road A" },
      { id: KIM, name: "Kim", email: "kim@site.kr" },
    ],
    meId: ME,
    meLabel: "Me",
    canComment: true,
    onSend: vi.fn(async () => undefined),
    onSent: vi.fn(),
    onError: vi.fn(),
    className: "rec-section",
    ...overrides,
  };
  render(
    <LangContext.Provider value={{ lang: "en", setLang: () => {} }}>
      <CommentThread {...props} />
    </LangContext.Provider>,
  );
  return props;
}

function write(value: string) {
  const field = screen.getByRole("textbox", { name: "Write a comment" }) as HTMLTextAreaElement;
  fireEvent.focus(field);
  fireEvent.change(field, { target: { value, selectionStart: value.length } });
  return field;
}

describe("CommentThread", () => {
  it("sends the picked mentions encoded and trimmed, then clears the field and reloads", async () => {
    const props = thread({});
    const field = write("  ask @ki");
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.change(field, { target: { value: `${field.value}now  `, selectionStart: field.value.length + 5 } });
    fireEvent.keyDown(field, { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(props.onSent).toHaveBeenCalled());
    expect(props.onSend).toHaveBeenCalledWith(`ask @[Kim](${KIM}) now`);
    expect(field.value).toBe("");
  });

  it("keeps the text when the insert is refused and shows the backend's message", async () => {
    const props = thread({ onSend: vi.fn(async () => Promise.reject(new Error("permission denied for table issue_comments"))) });
    const field = write("hello");
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    await waitFor(() => expect(props.onError).toHaveBeenCalledWith("permission denied for table issue_comments"));
    expect(field.value).toBe("hello");
    expect(props.onSent).not.toHaveBeenCalled();
  });

  it("renders bodies with chips and, without the right, the notice instead of the composer", () => {
    thread({
      canComment: false,
      comments: [{ id: "c", author: null, body: `@[Kim](${KIM}) <b>done</b>`, created_at: "2026-03-05T09:30:00Z" }],
    });
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe("This role cannot write comments");
    const item = screen.getByRole("listitem");
    expect(item.textContent).toBe("External 2026-03-05 09:30@Kim <b>done</b>");
    expect(item.querySelector(".mn-chip")?.getAttribute("title")).toBe("kim@site.kr");
  });
});
