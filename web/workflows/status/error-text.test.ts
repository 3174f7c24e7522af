import { describe, expect, it } from "vitest";
import { ApiError } from "../../core/diag/api-error";
import { translatorFor } from "../../text/translator";
import { errorText } from "./values";

describe("errorText", () => {
  it.each([
    ["en", new ApiError("rfqNotDraft", "update rfqs affected 0 rows"), translatorFor("en")("apiErr_rfqNotDraft")],
    ["ko", new Error("STALE_IMPACT_REVIEW"), translatorFor("ko")("apiErr_reportConflict")],
    ["ko", { code: "40001", message: "could not serialize access" }, translatorFor("ko")("apiErr_reportConflict")],
    ["en", new Error("제목을 입력하세요"), "제목을 입력하세요"],
  ] as const)("%s: %o reads %j", (lang, failure, shown) => {
    expect(errorText(failure, lang)).toBe(shown);
    expect(errorText(failure, lang)).not.toMatch(/STALE_|rfqNotDraft|api error/);
  });

  it("follows the page's language when none is given", () => {
    document.documentElement.lang = "en";
    expect(errorText(new ApiError("rfqNotDraft"))).toBe(translatorFor("en")("apiErr_rfqNotDraft"));
    document.documentElement.lang = "ko";
  });
});
