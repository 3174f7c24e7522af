import { describe, expect, it } from "vitest";
import { createReconnectWatch } from "./reconnect";

describe("the reconnection watch", () => {
  it.each<[string, [boolean, string | null][], string[]]>([
    ["the first online state counts", [[true, "u1"]], ["u1"]],
    ["every rise from offline, not a repeated online", [[true, "u1"], [true, "u1"], [false, "u1"], [true, "u1"]], ["u1", "u1"]],
    ["nothing without a user", [[false, null], [true, null]], []],
    ["a sign-in while online flushes for that user", [[true, null], [true, "u1"], [true, "u2"]], ["u1", "u2"]],
    ["starting offline waits for the connection", [[false, "u1"], [false, "u1"], [true, "u1"]], ["u1"]],
  ])("%s", (_name, steps, flushed) => {
    const seen: string[] = [];
    const watch = createReconnectWatch((user) => seen.push(user));
    for (const [online, user] of steps) watch(online, user);
    expect(seen).toEqual(flushed);
  });
});
