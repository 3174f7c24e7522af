import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { KO_DICTIONARY } from "../../text";
import { CalcPanel } from "./CalcPanel";

const t = KO_DICTIONARY.calc;
afterEach(cleanup);

describe("the calculation tab", () => {
  it("opens on the rebar weight of 10 m of D25 and recomputes the cover check as it is typed", () => {
    render(<CalcPanel />);
    expect(screen.getByText("39.8")).toBeTruthy();
    expect(screen.getByText("W = 10 m × 3.98 kg/m")).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: t.tab.cover }));
    expect(screen.getByText(t.compare.meets_or_exceeds)).toBeTruthy();
    fireEvent.change(screen.getByLabelText(t.field.exposure), { target: { value: "earth_exposed" } });
    expect(screen.getByText(t.compare.no_reference)).toBeTruthy();
    expect(screen.getByText("—")).toBeTruthy();
    fireEvent.change(screen.getByLabelText(t.field.memberType), { target: { value: "slab_wall_joist" } });
    fireEvent.change(screen.getByLabelText(t.field.declaredMm), { target: { value: "35" } });
    expect(screen.getByText(t.compare.below_min)).toBeTruthy();
    expect(screen.getByText(KO_DICTIONARY.axReview.engineerNeeded)).toBeTruthy();
  });

  it("shows the section properties with their units", () => {
    render(<CalcPanel />);
    fireEvent.click(screen.getByRole("radio", { name: t.tab.section }));
    for (const value of ["180000 mm²", "5400000000 mm⁴", "18000000 mm³", "173.205 mm"]) expect(screen.getByText(value)).toBeTruthy();
  });
});
