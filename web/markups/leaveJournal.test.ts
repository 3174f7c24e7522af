import { beforeEach, describe, expect, it, vi } from "vitest";
import { createMarkupCallbacks, type MarkupSheetContext } from "./callbacks";
import type { Markup } from "./markup";
import type { MarkupService } from "./service/markupService";
import { testMarkup } from "./testMarkup";

const context: MarkupSheetContext = { currentSheetId: "S", viewedSheetId: "S", projectId: "P", userId: "u", online: true };
const m = (id: string, editedAt: number) => testMarkup({ id, author: "u", updatedAt: new Date(editedAt) });

/** The user's rows of sheet S on a fake server: the server stamps its own update times. */
function fakeServer(seed: Markup[]) {
  let clock = 1_000;
  const rows = new Map(seed.map((markup) => [markup.id, { markup, updatedAt: ++clock, deleted: false }]));
  const write = (markup: Markup) => rows.set(markup.id, { markup, updatedAt: ++clock, deleted: false });
  const service = {
    listMarkups: vi.fn(async () =>
      [...rows.values()].filter((r) => !r.deleted).map((r) => ({ ...r.markup, updatedAt: new Date(r.updatedAt) })),
    ),
    persistMarkups: vi.fn(async (_sheet: string, _project: string, markups: readonly Markup[], _author: unknown, gone: readonly string[]) => {
      markups.forEach(write);
      for (const id of gone) rows.set(id, { ...rows.get(id)!, updatedAt: ++clock, deleted: true });
      return { upserted: markups.length, softDeleted: gone.length, upsertedIds: markups.map((x) => `row-${x.id}`) };
    }),
    rowStamps: vi.fn(async (_sheet: string, ids: readonly string[]) =>
      ids.flatMap((id) => {
        const row = rows.get(id);
        return row ? [{ annId: id, updatedAt: row.updatedAt, editedAt: row.markup.updatedAt.getTime(), deleted: row.deleted }] : [];
      }),
    ),
    publishMarkups: vi.fn(async () => 0),
  };
  const page = () => createMarkupCallbacks({ getContext: () => context, service: service as unknown as MarkupService, locks: null, journalStore: localStorage });
  return { service, write, page, live: () => [...rows.values()].filter((r) => !r.deleted).map((r) => [r.markup.id, r.markup.updatedAt.getTime()]) };
}

const journalKeys = () => Object.keys(localStorage).filter((key) => key.startsWith("norvane.leaveJournal.v1:"));

beforeEach(() => localStorage.clear());

describe("the leave journal", () => {
  it("hands the next open of the sheet what a closed page had not saved: edits, new markups and deletions", async () => {
    const server = fakeServer([m("kept", 1), m("edited", 1), m("removed", 1)]);
    const closing = server.page();
    await closing.onLoadMarkups();
    closing.onJournalMarkups([m("kept", 1), m("edited", 5), m("new", 5)], ["kept", "edited", "removed"], true);
    expect(journalKeys()).toHaveLength(1);

    const next = server.page();
    const listed = await next.onLoadMarkups();
    expect(server.service.persistMarkups).toHaveBeenCalledWith("S", "P", [m("edited", 5), m("new", 5)], "u", ["removed"]);
    expect(server.service.publishMarkups).toHaveBeenCalledWith(["row-edited", "row-new"], true);
    expect(listed.map((x) => x.id).sort()).toEqual(["edited", "kept", "new"]);
    expect(journalKeys()).toEqual([]);
  });

  it.each([
    ["the save landed after all", (s: ReturnType<typeof fakeServer>) => s.write(m("edited", 5)), [["edited", 5]]],
    ["another tab edited it since", (s: ReturnType<typeof fakeServer>) => s.write(m("edited", 9)), [["edited", 9]]],
    ["another tab deleted it since", (s: ReturnType<typeof fakeServer>) => void s.service.persistMarkups("S", "P", [], "u", ["edited"]), []],
  ])("sends nothing when %s", async (_name, meanwhile, live) => {
    const server = fakeServer([m("edited", 1)]);
    const closing = server.page();
    await closing.onLoadMarkups();
    closing.onJournalMarkups([m("edited", 5)], ["edited"], false);
    meanwhile(server);
    server.service.persistMarkups.mockClear();

    await server.page().onLoadMarkups();
    expect(server.service.persistMarkups).not.toHaveBeenCalled();
    expect(server.live()).toEqual(live);
    expect(journalKeys()).toEqual([]);
  });

  it("overwrites the page's own save that was still running when it went", async () => {
    const server = fakeServer([m("a", 1)]);
    const closing = server.page();
    await closing.onLoadMarkups();
    await closing.onPersistMarkups([m("a", 5)], ["a"]);
    // A second edit while a third save was under way: that save reached the server, the last did not.
    const running = closing.onPersistMarkups([m("a", 7)], ["a"]);
    closing.onJournalMarkups([m("a", 8)], ["a"], false);
    await running;
    await server.page().onLoadMarkups();
    expect(server.live()).toEqual([["a", 8]]);
  });

  it("is cleared by a save that starts after it, not by one that started before", async () => {
    const server = fakeServer([]);
    const page = server.page();
    await page.onLoadMarkups();
    const before = page.onPersistMarkups([m("a", 5)], []);
    page.onJournalMarkups([m("a", 5), m("b", 6)], [], false);
    await before;
    expect(journalKeys()).toHaveLength(1);
    await page.onPersistMarkups([m("a", 5), m("b", 6)], ["a"]);
    expect(journalKeys()).toEqual([]);
  });

  it("waits for a sheet the user may edit and keeps unreadable entries out", async () => {
    const server = fakeServer([m("a", 1)]);
    const closing = server.page();
    await closing.onLoadMarkups();
    closing.onJournalMarkups([m("a", 5)], ["a"], false);
    localStorage.setItem("norvane.leaveJournal.v1:u:S:broken", "{not json");
    const readOnly = createMarkupCallbacks({
      getContext: () => ({ ...context, currentSheetId: null }),
      service: server.service as unknown as MarkupService,
      locks: null,
      journalStore: localStorage,
    });
    await readOnly.onLoadMarkups();
    expect(server.service.persistMarkups).not.toHaveBeenCalled();
    await server.page().onLoadMarkups();
    expect(server.live()).toEqual([["a", 5]]);
    expect(journalKeys()).toEqual([]);
  });
});
