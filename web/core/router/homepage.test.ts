import { describe, expect, it } from "vitest";
import { homepageOffersDownload } from "./homepage";

describe("the homepage's download page", () => {
  it.each([
    ["a homepage of its own", "https://norvane.example", "https://app.norvane.example", true],
    ["the product's own origin", "http://127.0.0.1:8080", "http://127.0.0.1:8080", false],
  ])("%s → %s", (_name, homepageOrigin, webOrigin, offered) => {
    expect(homepageOffersDownload({ homepageOrigin, webOrigin })).toBe(offered);
  });
});
