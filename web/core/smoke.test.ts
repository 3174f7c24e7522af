import { describe, expect, it } from "vitest";

describe("test environment", () => {
  it("provides a DOM", () => {
    document.body.innerHTML = "<p>ok</p>";
    expect(document.querySelector("p")?.textContent).toBe("ok");
  });
});
