import { describe, expect, it } from "vitest";
import { compareSurveyAreas, floorOrder, orderSurveyAreas, parseSurveyArea, surveyAreaName } from "./surveyAreas";

describe("survey areas", () => {
  it.each([
    ["지하 2층", -2],
    ["지하2층", -2],
    ["지상3층", 3],
    ["지상 12층", 12],
    ["지붕층", 900],
    ["옥탑층", 901],
    ["기계실", 999],
  ])("floorOrder(%s) = %d", (floor, order) => expect(floorOrder(floor)).toBe(order));

  it("names and parses areas, horizontal suffix first, a bare suffix not an area", () => {
    expect(surveyAreaName("지상 1층", "horizontal")).toBe("지상 1층 바닥 수평부재");
    expect(parseSurveyArea("지상 1층 바닥 수평부재")).toEqual({ floor: "지상 1층", kind: "horizontal" });
    expect(parseSurveyArea("지하 1층 수직부재")).toEqual({ floor: "지하 1층", kind: "vertical" });
    expect(parseSurveyArea(" 수직부재")).toBeNull();
    expect(parseSurveyArea("기타")).toBeNull();
  });

  it("orders defaults first, then vertical before horizontal by floor, unparsed last", () => {
    expect(orderSurveyAreas(["지상 2층 수직부재", "지상 1층 바닥 수평부재", "지하 2층 수직부재", "기타"])).toEqual([
      "지상 1층 바닥 수평부재",
      "지하 2층 수직부재",
      "지상 2층 수직부재",
      "기타",
    ]);
    expect(orderSurveyAreas(["옥탑층 바닥 수평부재", "지상 3층 바닥 수평부재", "지상 3층 바닥 수평부재", "나동", "가동"], [])).toEqual([
      "지상 3층 바닥 수평부재",
      "옥탑층 바닥 수평부재",
      "가동",
      "나동",
    ]);
    expect(compareSurveyAreas("지상 1층 수직부재", "지상 1층 수직부재")).toBe(0);
  });
});
