import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { rectPoints, testMarkup } from "../../markups/testMarkup";
import { MeasuredAreaPanel } from "./MeasuredAreaPanel";

afterEach(cleanup);

const area = (id: string, sqm: number, volume?: number) =>
  testMarkup({ id, type: "measurement", label: id, geometry: { type: "polygon", points: rectPoints(0, 0, 10, 10) }, payload: { measurement: { valueInSqm: sqm } }, volume });

describe("measured-area panel", () => {
  it("lists only area rows with their totals and opens the thickness field on the selected row", () => {
    const onThicknessChange = vi.fn();
    const onSelect = vi.fn();
    render(
      <MeasuredAreaPanel
        annotations={[area("A", 1234.5, 2.5), testMarkup({ id: "R", type: "rect", label: "R" }), area("B", 10)]}
        calibrationFor={() => null}
        areaUnit="sqm"
        selectedIds={new Set(["B"])}
        onSelect={onSelect}
        onColorChange={() => {}}
        onThicknessChange={onThicknessChange}
      />,
    );
    expect(screen.queryByText("R")).toBeNull();
    expect(screen.getByText("1,234.50 ㎡ · 2.50 ㎥")).toBeTruthy();
    expect(screen.getByText("1,244.50 ㎡")).toBeTruthy();
    expect(screen.getByText("2.50 ㎥", { selector: "strong" })).toBeTruthy();
    const thickness = screen.getByLabelText("두께");
    fireEvent.change(thickness, { target: { value: "0.2" } });
    fireEvent.blur(thickness);
    expect(onThicknessChange).toHaveBeenLastCalledWith("B", 0.2);
    fireEvent.click(screen.getByRole("button", { name: /^A/ }));
    expect(onSelect).toHaveBeenCalledWith("A");
  });

  it("shows nothing without area measurements", () => {
    const { container } = render(
      <MeasuredAreaPanel annotations={[testMarkup()]} calibrationFor={() => null} areaUnit="pyeong" selectedIds={new Set()} onSelect={() => {}} onColorChange={() => {}} onThicknessChange={() => {}} />,
    );
    expect(container.innerHTML).toBe("");
  });
});
