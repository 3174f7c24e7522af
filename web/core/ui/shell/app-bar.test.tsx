import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../../text/translator";
import { AppBar } from "./AppBar";

afterEach(cleanup);

describe("AppBar", () => {
  it("offers only the given account items, in order, with sign-out last, and switches theme and language", () => {
    const calls: string[] = [];
    const setTheme = vi.fn();
    const setLang = vi.fn();
    render(
      <AppBar
        t={translatorFor("en")}
        lang="en"
        setLang={setLang}
        theme="dark"
        setTheme={setTheme}
        user={{ id: "u1", name: "Kim", email: "kim@site.kr" }}
        onHome={() => calls.push("home")}
        onSignOut={() => calls.push(`signout:${document.querySelector("[role=menu]") ? "open" : "closed"}`)}
        onHelp={() => calls.push("help")}
        onProfile={() => calls.push("profile")}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Switch to light mode" }));
    expect(setTheme).toHaveBeenCalledWith("light");
    fireEvent.click(screen.getByRole("button", { name: "KO" }));
    expect(setLang).toHaveBeenCalledWith("ko");

    fireEvent.click(screen.getByRole("button", { name: "Account" }));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      "Profile & settings",
      "Help",
      "Sign out",
    ]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Account" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Sign out" }));
    expect(calls).toEqual(["signout:closed"]);
  });
});
