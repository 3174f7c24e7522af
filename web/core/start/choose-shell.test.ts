import { describe, expect, it } from "vitest";
import { chooseShell } from "./choose-shell";

describe("chooseShell", () => {
  it.each([
    [{ localMode: true, nativeMobile: true, search: "?mobile" }, "localEditor"],
    [{ localMode: false, nativeMobile: true, search: "" }, "mobileApp"],
    [{ localMode: false, nativeMobile: false, search: "?mobile" }, "mobileApp"],
    [{ localMode: false, nativeMobile: false, search: "?a=1&mobile=0" }, "mobileApp"],
    [{ localMode: false, nativeMobile: false, search: "?mobiles=1" }, "appRouter"],
    [{ localMode: false, nativeMobile: false, search: "" }, "appRouter"],
  ])("%j → %s", (input, shell) => expect(chooseShell(input)).toBe(shell));
});
