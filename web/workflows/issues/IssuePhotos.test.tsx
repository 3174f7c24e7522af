import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LangContext } from "../../text/lang";
import { IssuePhotos } from "./IssuePhotos";
import type { IssuePhoto } from "./types";

afterEach(cleanup);

const photo = (id: string, added_by: string | null): IssuePhoto => ({
  id,
  issue_id: "i1",
  project_id: "p1",
  storage_path: `p1/issue_i1__${id}.jpg`,
  inline_path: null,
  bucket: "drawings",
  caption: null,
  phase: null,
  width: null,
  height: null,
  taken_at: null,
  added_by,
  created_at: "2026-12-01T00:00:00Z",
});

describe("issue photos", () => {
  it.each([
    ["ko", "외부"],
    ["en", "External"],
  ] as const)("mark a photo sent through a guest link, and only that one (%s)", (lang, word) => {
    render(
      <LangContext.Provider value={{ lang, setLang: () => {} }}>
        <IssuePhotos projectId="p1" issueId="i1" photos={[photo("guest", null), photo("member", "u1")]} canUpload={false} onChanged={() => {}} onError={() => {}} />
      </LangContext.Provider>,
    );
    const marked = screen.getAllByText(word);
    expect(marked.map((node) => node.closest("figure")?.getAttribute("data-photo-id"))).toEqual(["guest"]);
  });
});
