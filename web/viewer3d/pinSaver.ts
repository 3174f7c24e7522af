// What the 3D viewer's pin saves send: only the user's own pins (others' pins are theirs to
// save), with the ids of the last successful save, one save after the other.
import type { PersistMarkups } from "../markups/callbacks";
import type { Markup } from "../markups/markup";

export interface PinSaver {
  /** Loaded own pins count as saved. */
  loaded(markups: readonly Markup[]): void;
  /** Rejects when the save failed; the next save sends everything again. */
  save(pins: readonly Markup[]): Promise<void>;
}

export function ownPinSaver(persist: PersistMarkups, userId: string | null): PinSaver {
  const own = (m: Markup) => !m.author || m.author === userId;
  let lastSavedIds: string[] = [];
  let queue: Promise<unknown> = Promise.resolve();
  return {
    loaded(markups) {
      lastSavedIds = markups.filter(own).map((m) => m.id);
    },
    save(pins) {
      const mine = pins.filter(own);
      const run = async () => {
        await persist(mine, lastSavedIds);
        lastSavedIds = mine.map((m) => m.id);
      };
      const saved = queue.then(run, run);
      queue = saved.catch(() => undefined);
      return saved;
    },
  };
}
