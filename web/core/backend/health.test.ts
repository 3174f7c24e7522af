import { describe, expect, it } from "vitest";
import { backendHealthOptions } from "./health";

describe("backend health probe", () => {
  it("probes the auth health endpoint with the publishable key when there is one", () => {
    expect(backendHealthOptions("https://api.example//", "pk")).toEqual({
      probeUrl: "https://api.example/auth/v1/health",
      probeHeaders: { apikey: "pk" },
    });
    expect(backendHealthOptions("https://api.example", "").probeHeaders).toEqual({});
  });
});
