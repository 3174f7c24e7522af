import { describe, expect, it } from "vitest";
import { documentPath, documentSize, fileExtension, isDocumentType } from "../projects/documents/documents-service";
import { invitationLink } from "../projects/members/MembersTab";
import { tabBarItems } from "../projects/page/TabBar";
import { PROJECT_TAB_DESCRIPTORS } from "../projects/page/tab-registry";
import { parseCoordinate } from "../projects/settings/coordinates";
import "./project-tabs";

describe("project page tabs", () => {
  it("shows registered tabs in order, groups only registered children, leaves out the rest", () => {
    const items = tabBarItems({}).map((i) => (i.kind === "tab" ? i.tab : `${i.key}:${i.tabs.join(",")}`));
    expect(items).toEqual(["overview", "sheets", "documents", "issues", "rfi", "meeting", "report", "field:dailylog,inspection", "collab:submittal,changeOrders,rfq,annotations", "admin:members,settings"]);
  });

  it("hides a tab whose feature is off until the project has it", () => {
    PROJECT_TAB_DESCRIPTORS.fieldSurvey = { labelKey: "pj_tab_fieldSurvey", icon: "layers", feature: "field_survey", render: () => null };
    try {
      const field = (features: Record<string, boolean>) => tabBarItems(features).find((i) => i.kind === "group" && i.key === "field");
      expect(field({})).toMatchObject({ tabs: ["dailylog", "inspection"] });
      expect(field({ field_survey: true })).toMatchObject({ tabs: ["fieldSurvey", "dailylog", "inspection"] });
    } finally {
      delete PROJECT_TAB_DESCRIPTORS.fieldSurvey;
    }
  });
});

describe("settings, documents and invitation links", () => {
  it.each<[string, number | null]>([["12abc", null], ["", null], ["  ", null], ["37.5665", 37.5665], [" -126.9 ", -126.9], ["Infinity", null], ["0x10", null]])(
    "coordinate %j",
    (text, value) => expect(parseCoordinate(text)).toBe(value),
  );

  it("admits the document extensions only and writes sizes", () => {
    expect(["a.PDF", "b.hwpx", "c.jpeg", "d.zip", "noext"].map((n) => isDocumentType(fileExtension(n)))).toEqual([true, true, false, false, false]);
    expect([documentSize(1023), documentSize(1536), documentSize(5 * 1024 * 1024 + 52429)]).toEqual(["1023B", "2KB", "5.1MB"]);
    expect(documentPath("p", "u", "pdf")).toBe("p/doc_u.pdf");
  });

  it("builds invitation links on the product's web origin", () => {
    expect(invitationLink("p1", "a+b/c")).toBe("http://127.0.0.1:8080/invite/p1?token=a%2Bb%2Fc");
  });
});
