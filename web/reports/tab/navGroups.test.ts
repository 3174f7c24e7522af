import { describe, expect, it } from "vitest";
import type { FilledSection } from "../sections/types";
import type { TemplatePart } from "../templates/types";
import { navGroups } from "./navGroups";

const f = (title: string) => ({ title, kind: "input", text: "", evidence: [], origin: "empty" }) as FilledSection;
const part = (id: string, storage_path: string | null) => ({ id, template_id: "t", name: `부분 ${id}`, ord: 0, storage_path, file_name: null, file_size: null, format: "hwpx" }) as TemplatePart;

describe("the template report navigator", () => {
  it("groups sections under the parts with files, the rest last, and stays flat without such parts", () => {
    const filled = [f("표지"), f("개요"), f("부록")];
    const sections = [{ title: "표지", kind: "input" as const, order: 1, partId: "a" }, { title: "개요", kind: "input" as const, order: 2, partId: "b" }];
    expect(navGroups(filled, sections, [part("a", "x"), part("b", null)]).map((g) => [g.part?.id ?? null, g.sections.map((s) => s.title)])).toEqual([["a", ["표지"]], [null, ["개요", "부록"]]]);
    expect(navGroups(filled, sections, [part("b", null)])).toEqual([{ part: null, sections: filled }]);
  });
});
