import { describe, expect, it } from "vitest";
import { cardNextStep, floorSheetsOf, roundCards, roundSteps } from "./roundsHome";
import type { SurveyEntryCounts, SurveySheetLinks } from "./rounds";

const sheets = [
  { id: "a", name: "2층", floor: "2F" },
  { id: "b", name: "지하", floor: "B1" },
  { id: "c", name: "배치도", floor: null },
  { id: "d", name: "옛 도면", floor: "1F" },
];
const links: SurveySheetLinks = { bySurvey: new Map([["r1", new Set(["a", "b", "c"])]]), uploaded: new Set(["a", "b", "c"]) };
const counts = (bySheet: [string, number][], unpinned: [string, number][] = []): SurveyEntryCounts => ({
  bySheet: new Map(bySheet), byArea: new Map(), unpinnedByArea: new Map(unpinned), total: 0,
});

describe("rounds home", () => {
  it("orders a round's floor sheets by floor and counts the rest as references", () => {
    const { floors, references } = floorSheetsOf(sheets, "r1", links);
    expect(floors.map((s) => s.id)).toEqual(["b", "a"]);
    expect(references.map((s) => s.id)).toEqual(["c"]);
    expect(floorSheetsOf(sheets, null, links).floors.map((s) => s.id)).toEqual(["d"]);
  });

  it("shows a legacy card for legacy logs and the rounds newest first", () => {
    const rounds = [
      { id: "r0", project_id: "p", name: "측정 1", started_on: "2026-01-01", created_at: "2026-01-01T00:00:00Z" },
      { id: "r1", project_id: "p", name: "측정 2", started_on: "2026-02-01", created_at: "2026-02-01T00:00:00Z" },
    ];
    const cards = roundCards(rounds, true, sheets, links, new Map([["r1", 3]]), [{ data: { surveyId: "r1" } }]);
    expect(cards.map((c) => [c.key, c.sheets, c.damages, c.reports])).toEqual([["r1", 2, 3, 1], ["r0", 0, 0, 0], [null, 1, 0, 0]]);
    expect(cards.map(cardNextStep)).toEqual([null, "upload", "measure"]);
  });

  it("marks measuring done once every floor sheet has an entry, pinned or on one of its floors", () => {
    const floors = floorSheetsOf(sheets, "r1", links).floors;
    expect(roundSteps(floors, counts([["a", 1]]), 0)).toMatchObject({ current: "measure", measured: 1, floorSheets: 2 });
    expect(roundSteps(floors, counts([["a", 1]], [["지하 1층 수직부재", 2]]), 0).current).toBe("report");
    expect(roundSteps([], counts([]), 0).current).toBe("upload");
  });
});
