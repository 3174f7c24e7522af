import { cleanup, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Lang } from "../../text/language";
import { LangContext } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { fakeContext, pointer } from "../tools/testContext";
import { useEditorTools } from "./useEditorTools";

afterEach(cleanup);

describe("useEditorTools", () => {
  it("keeps one set of tools whose hints follow a language switch", () => {
    let lang: Lang = "ko";
    const view = renderHook(() => useEditorTools(), {
      wrapper: ({ children }: { children: ReactNode }) => <LangContext.Provider value={{ lang, setLang: () => {} }}>{children}</LangContext.Provider>,
    });
    const first = view.result.current;
    const { context, calls } = fakeContext();
    first["dynamic-fill"].onPointerDown?.(pointer(10, 10), context);
    lang = "en";
    view.rerender();
    expect(view.result.current).toBe(first);
    first["dynamic-fill"].onPointerDown?.(pointer(10, 10), context);
    expect(calls.hints).toEqual([translatorFor("ko")("fill_no_image"), translatorFor("en")("fill_no_image")]);
    expect(calls.hints[0]).not.toBe(calls.hints[1]);
  });
});
