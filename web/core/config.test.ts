import { describe, expect, it } from "vitest";
import { LOCAL_DEFAULTS, resolveSettings } from "./config";

describe("resolveSettings", () => {
  it("takes built-in strings, trims origins of trailing slashes and defaults the rest", () => {
    const settings = resolveSettings({
      backendUrl: "https://api.example.kr/",
      publishableKey: "pk",
      webOrigin: 42,
      homepageOrigin: "  ",
    });
    expect(settings).toEqual({
      backendUrl: "https://api.example.kr",
      publishableKey: "pk",
      webOrigin: LOCAL_DEFAULTS.webOrigin,
      homepageOrigin: LOCAL_DEFAULTS.homepageOrigin,
      blogPreviewOrigin: LOCAL_DEFAULTS.blogPreviewOrigin,
      updatePublicKey: "",
    });
  });
});
