import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MentionInput } from "./MentionInput";
import { encodeMentions, type MentionCandidate, type MentionPick } from "./mentions";
import { MentionText } from "./MentionText";

const ME = "00000000-0000-4000-8000-000000000001";
const KIM = "00000000-0000-4000-8000-000000000002";
const KANG = "00000000-0000-4000-8000-000000000003";
const GROUP = "00000000-0000-4000-8000-000000000004";
const members: MentionCandidate[] = [
  { id: ME, name: "Road A", kind: "user", email: "a@site.kr" },
  { id: KIM, name: "Kim", kind: "user", email: "kim@site.kr" },
  { id: KANG, name: "Kang", kind: "user", email: "kang@site.kr" },
  { id: GROUP, name: "MEP", kind: "group", hint: "3 members" },
];

afterEach(cleanup);

function Composer({ onSubmit, submitOnEnter }: { onSubmit: (body: string) => void; submitOnEnter?: boolean }) {
  const [value, setValue] = useState("");
  const [picks, setPicks] = useState<MentionPick[]>([]);
  return (
    <MentionInput
      value={value}
      onChange={setValue}
      picks={picks}
      onPicksChange={setPicks}
      members={members}
      currentUserId={ME}
      lang="en"
      placeholder="Comment"
      submitOnEnter={submitOnEnter}
      onSubmitShortcut={() => onSubmit(encodeMentions(value, picks))}
    />
  );
}

function type(field: HTMLTextAreaElement, value: string) {
  fireEvent.focus(field);
  field.setSelectionRange(value.length, value.length);
  fireEvent.change(field, { target: { value, selectionStart: value.length } });
}

const optionNames = () => screen.queryAllByRole("option").map((option) => option.textContent);
const highlighted = () => screen.getAllByRole("option").find((option) => option.getAttribute("aria-selected") === "true")?.textContent;

describe("MentionInput", () => {
  it("offers members after @, moves cyclically, picks with Enter (not one ending a composition) and sends the encoded body on Ctrl+Enter", () => {
    const onSubmit = vi.fn();
    render(<Composer onSubmit={onSubmit} />);
    const field = screen.getByRole("textbox", { name: "Comment" }) as HTMLTextAreaElement;
    type(field, "see @k");
    expect(screen.getByRole("listbox", { name: "Members to mention" })).toBeTruthy();
    expect(optionNames()).toEqual(["@Kimkim@site.kr", "@Kangkang@site.kr"]);
    expect(highlighted()).toContain("Kim");
    fireEvent.keyDown(field, { key: "ArrowUp" });
    expect(highlighted()).toContain("Kang");
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(highlighted()).toContain("Kim");
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "Enter", isComposing: true });
    expect(field.value).toBe("see @k");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(field.value).toBe("see @Kang ");
    expect(field.selectionStart).toBe("see @Kang ".length);
    expect(screen.queryByRole("listbox")).toBeNull();

    fireEvent.keyDown(field, { key: "Enter", ctrlKey: true });
    expect(onSubmit).toHaveBeenCalledWith(`see @[Kang](${KANG}) `);
  });

  it("picks with Tab or a click, closes on Escape without it reaching the page, and says when nothing matches", () => {
    const onSubmit = vi.fn();
    const pageKeys = vi.fn();
    document.addEventListener("keydown", pageKeys);
    render(<Composer onSubmit={onSubmit} />);
    const field = screen.getByRole("textbox", { name: "Comment" }) as HTMLTextAreaElement;

    type(field, "@");
    expect(optionNames()).toHaveLength(3); // everyone but the writer
    fireEvent.keyDown(field, { key: "Tab" });
    expect(field.value).toBe("@Kim ");

    type(field, "@Kim @zz");
    expect(screen.getByRole("status").textContent).toBe("No matching members");
    pageKeys.mockClear();
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(pageKeys).not.toHaveBeenCalled();

    type(field, "@Kim @me");
    fireEvent.click(screen.getByRole("option", { name: /MEP/ }));
    expect(field.value).toBe("@Kim @MEP ");
    fireEvent.keyDown(field, { key: "Enter", metaKey: true });
    expect(onSubmit).toHaveBeenCalledWith(`@[Kim](${KIM}) @[MEP](${GROUP}) `);
    document.removeEventListener("keydown", pageKeys);
  });

  it("sends on a plain Enter only with submitOnEnter, and closes the list a moment after losing focus", () => {
    vi.useFakeTimers();
    try {
      const onSubmit = vi.fn();
      render(<Composer onSubmit={onSubmit} submitOnEnter />);
      const field = screen.getByRole("textbox", { name: "Comment" }) as HTMLTextAreaElement;
      type(field, "done");
      fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
      expect(onSubmit).not.toHaveBeenCalled();
      fireEvent.keyDown(field, { key: "Enter" });
      expect(onSubmit).toHaveBeenCalledWith("done");

      type(field, "@");
      fireEvent.blur(field);
      expect(screen.getByRole("listbox")).toBeTruthy();
      act(() => void vi.advanceTimersByTime(120));
      expect(screen.queryByRole("listbox")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("MentionText", () => {
  it("shows chips for groups, the reader and members by their current name, and the rest as plain text", () => {
    const gone = "00000000-0000-4000-8000-0000000000ff";
    const body = `<img src=x onerror=alert(1)> @[MEP](${GROUP}) @[Road](${ME.toUpperCase()}) @[Old Kim](${KIM}) @[Left](${gone}) @[x](nope)`;
    const { container } = render(<MentionText body={body} members={members} currentUserId={ME} meLabel="Me" />);
    const chips = [...container.querySelectorAll(".mn-chip")].map((chip) => [chip.className, chip.textContent, chip.getAttribute("title")]);
    expect(chips).toEqual([
      ["mn-chip mn-chip--group", "@MEP", "3 members"],
      ["mn-chip mn-chip--me", "@Me", "a@site.kr"],
      ["mn-chip", "@Kim", "kim@site.kr"],
      ["mn-chip", "@Left", "Left"],
    ]);
    expect(container.querySelector("img")).toBeNull();
    expect(container.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(container.textContent!.endsWith(" @[x](nope)")).toBe(true);
  });
});
