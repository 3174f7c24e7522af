import { afterEach, describe, expect, it } from "vitest";
import { buildIssueRegisterCsv, issueRegisterFileName, issueRegisterLabels } from "./register";
import type { Issue } from "./types";

const base: Issue = {
  id: "i1", project_id: "p", number: 7, title: "균열", description: null, status: "inProgress", priority: "urgent",
  severity: null, assignee: "u-assignee", due_date: "2025-03-05", created_by: null, created_at: "2025-03-04T23:30:00Z",
  updated_at: "2025-03-04T23:30:00Z", chain_id: "c", sheet_id: "s", page_index: 0, pin_x: 1, pin_y: 2, stamp_id: null,
  recheck_round: 0, source_rfi_id: null, root_cause: null, survey_kind: null, member: null, measurements: null,
  cost_impact: null, schedule_impact_days: null,
};
const labels = issueRegisterLabels("ko", () => "A-101", (id) => (id ? "김담당" : "외부"));
const lines = (csv: string) => csv.slice(1).split("\r\n");
const originalTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTz;
});

describe("issue register CSV", () => {
  it("writes the header and one row per issue with labels, a guest creator and a missing severity", () => {
    const csv = buildIssueRegisterCsv([base], labels);
    expect(csv.startsWith("\uFEFF")).toBe(true);
    expect(lines(csv)).toEqual([
      "#,도면,제목,상태,우선순위,심각도,담당자,기한,등록자,등록일,설명",
      expect.stringMatching(/^7,A-101,균열,시정조치,긴급,—,김담당,2025-03-05,외부,2025-03-0[45],$/),
    ]);
  });

  it("quotes commas, quotes and line breaks, and guards formula text", () => {
    const csv = buildIssueRegisterCsv(
      [{ ...base, title: 'Wall, "east"', description: "line one\nline two", assignee: null }, { ...base, title: "=HYPERLINK(1)", description: "-3" }],
      labels,
    );
    const body = csv.slice(1).split("\r\n").slice(1).join("\r\n");
    expect(body).toContain('"Wall, ""east"""');
    expect(body).toContain('"line one\nline two"');
    expect(body).toContain(",,2025-03-05,"); // no assignee
    expect(body).toContain(",'=HYPERLINK(1),");
    expect(body.endsWith(",-3")).toBe(true);
  });

  it("keeps a plain date west of UTC and writes a time as its local day", () => {
    process.env.TZ = "America/Los_Angeles";
    const row = lines(buildIssueRegisterCsv([base], labels))[1]!.split(",");
    expect(row[7]).toBe("2025-03-05");
    expect(row[9]).toBe("2025-03-04");
    process.env.TZ = "Asia/Seoul";
    expect(lines(buildIssueRegisterCsv([base], labels))[1]!.split(",")[9]).toBe("2025-03-05");
    const odd = lines(buildIssueRegisterCsv([{ ...base, due_date: "soon" }], labels))[1]!.split(",");
    expect(odd[7]).toBe("soon");
  });

  it("names the file after the local date", () => {
    process.env.TZ = "America/Los_Angeles";
    expect(issueRegisterFileName(new Date(2025, 2, 5, 23, 30))).toBe("검측목록_20250305.csv");
  });

  it("labels in English with unknown values shown as their defaults", () => {
    const en = issueRegisterLabels("en", () => "", () => "");
    expect([en.status("weird"), en.priority("weird"), en.severity("major"), en.severity(null)]).toEqual([
      "Inspection requested",
      "Normal",
      "Major",
      "—",
    ]);
  });
});
