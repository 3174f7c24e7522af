import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import type { Lang } from "../../text/language";
import { translatorFor } from "../../text/translator";
import type { ProjectTabContext } from "../page/tab-context";
import type { SheetView } from "../service";
import { SheetCard } from "./SheetCard";

vi.mock("../service", async (original) => ({ ...(await original<typeof import("../service")>()), getSheetThumbnail: async () => null }));

afterEach(cleanup);

const sheet = { id: "s1", code: "A-101", name: "평면도", set: "미분류", lockedAt: null, calibration: {}, reviewStatusCounts: { none: 4, inReview: 3, approved: 0, reviseNeeded: 1 } } as unknown as SheetView;

function badges(lang: Lang): string[] {
  const ctx = { t: translatorFor(lang), lang, project: { id: "p", myRole: "viewer", color: "#000", members: [] } } as unknown as ProjectTabContext;
  const { container } = render(
    <LangContext.Provider value={{ lang, setLang: () => undefined }}>
      <SheetCard ctx={ctx} sheet={sheet} selected={false} favorite={false} onSelect={() => undefined} onFavorite={() => undefined} onHistory={() => undefined} onEditMeta={() => undefined} />
    </LangContext.Provider>,
  );
  return [...container.querySelectorAll(".pj-tag")].map((b) => `${b.textContent} ${(b as HTMLElement).style.color}`.trim());
}

describe("a sheet card's tags", () => {
  it.each<[Lang, string[]]>([
    ["ko", ["미분류", "검토중 3 var(--warn-500)", "수정필요 1 var(--orange-500)"]],
    ["en", ["Uncategorized", "In review 3 var(--warn-500)", "Revision needed 1 var(--orange-500)"]],
  ])("name the default set and the review statuses in %s, in their colours", (lang, expected) => {
    expect(badges(lang)).toEqual(expected);
  });
});
