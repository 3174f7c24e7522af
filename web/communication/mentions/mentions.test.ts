import { describe, expect, it } from "vitest";
import { mentionCandidates } from "./candidates";
import { encodeMentions, mentionQueryAt, parseMentions, suggestMentions, withPick, type MentionCandidate } from "./mentions";

const A = "0a1b2c3d-0000-4000-8000-00000000000a";
const B = "0a1b2c3d-0000-4000-8000-00000000000b";

describe("encodeMentions", () => {
  it.each([
    ["plain name", "hi @Kim", [{ name: "Kim", uuid: A }], `hi @[Kim](${A})`],
    ["every occurrence", "@Kim and @Kim", [{ name: "Kim", uuid: A }], `@[Kim](${A}) and @[Kim](${A})`],
    ["delimiters and line breaks become spaces", "@Kim (PM)", [{ name: "Kim (PM)", uuid: A }], `@[Kim PM](${A})`],
    ["CR LF and runs of white space collapse", "@a\r\n[b]  c", [{ name: "a\r\n[b]  c", uuid: A }], `@[a b c](${A})`],
    ["a name of delimiters only gives the uuid's start", "@[]", [{ name: "[]", uuid: A }], `@[0a1b2c3d](${A})`],
    ["longest name first", "@Kim Lee, @Kim", [{ name: "Kim", uuid: A }, { name: "Kim Lee", uuid: B }], `@[Kim Lee](${B}), @[Kim](${A})`],
    ["upper-case uuid stored lower-cased", "@Kim", [{ name: "Kim", uuid: A.toUpperCase() }], `@[Kim](${A})`],
    ["picks without name or uuid dropped", "@Kim @", [{ name: "", uuid: A }, { name: "Kim", uuid: "" }], "@Kim @"],
    ["a name not preceded by @ stays", "Kim said", [{ name: "Kim", uuid: A }], "Kim said"],
  ])("%s", (_, text, picks, expected) => {
    expect(encodeMentions(text, picks)).toBe(expected);
  });

  it("drops repeated picks and never re-matches a mention it wrote", () => {
    // "[Kim" would match inside the stored "@[Kim Lee](…)" if names were replaced one by one.
    const picks = [{ name: "Kim Lee", uuid: B }, { name: "Kim Lee", uuid: B }, { name: "[Kim", uuid: A }];
    expect(encodeMentions("@Kim Lee", picks)).toBe(`@[Kim Lee](${B})`);
  });

  it("round-trips through parseMentions", () => {
    const body = encodeMentions("see @Kim (PM) now", [{ name: "Kim (PM)", uuid: A }]);
    expect(parseMentions(body)).toEqual([
      { kind: "text", text: "see " },
      { kind: "mention", name: "Kim PM", id: A },
      { kind: "text", text: " now" },
    ]);
  });
});

describe("parseMentions", () => {
  it.each([
    ["no mentions", "plain", [{ kind: "text", text: "plain" }]],
    ["upper-case uuid lower-cased", `@[Kim](${A.toUpperCase()})`, [{ kind: "mention", name: "Kim", id: A }]],
    ["empty stored name", `@[](${A})`, [{ kind: "mention", name: "0a1b2c3d", id: A }]],
    ["malformed uuid stays text", "@[x](not-a-uuid)", [{ kind: "text", text: "@[x](not-a-uuid)" }]],
    ["short uuid stays text", `@[x](${A.slice(0, 35)})`, [{ kind: "text", text: `@[x](${A.slice(0, 35)})` }]],
    [
      "adjacent mentions",
      `@[a](${A})@[b](${B})`,
      [
        { kind: "mention", name: "a", id: A },
        { kind: "mention", name: "b", id: B },
      ],
    ],
    ["markup is plain text", "<b>@[x](y)</b>", [{ kind: "text", text: "<b>@[x](y)</b>" }]],
  ])("%s", (_, body, parts) => {
    expect(parseMentions(body)).toEqual(parts);
  });
});

describe("typing a mention", () => {
  it.each([
    ["@ki", 3, { start: 0, query: "ki" }],
    ["hi @", 4, { start: 3, query: "" }],
    ["hi @ki there", 6, { start: 3, query: "ki" }],
    ["mail@ki", 7, null],
    ["@ki m", 5, null],
    ["no at", 5, null],
    ["a\n@x", 4, { start: 2, query: "x" }],
  ])("%j at %i", (text, caret, expected) => {
    expect(mentionQueryAt(text, caret)).toEqual(expected);
  });

  const people: MentionCandidate[] = [
    { id: "me", name: "Me Myself", kind: "user", email: "me@x.kr" },
    { id: "g", name: "Structure", kind: "group", hint: "3 members" },
    ...["Kim", "Lee", "Park", "Choi", "Jung", "Kang", "Cho"].map((name, i): MentionCandidate => ({
      id: `u${i}`,
      name,
      kind: "user",
      email: `${name.toLowerCase()}@site.kr`,
    })),
  ];
  it.each([
    ["", ["g", "u0", "u1", "u2", "u3", "u4"]],
    ["  KI ", ["u0"]],
    ["site.kr", ["u0", "u1", "u2", "u3", "u4", "u5"]],
    ["me", []],
    ["struct", ["g"]],
    ["nobody", []],
  ])("suggests for %j without the current user, at most six", (query, ids) => {
    expect(suggestMentions(people, query, "me").map((c) => c.id)).toEqual(ids);
  });

  it("keeps one pick per uuid, the latest", () => {
    expect(withPick([{ name: "Old", uuid: A }, { name: "B", uuid: B }], { name: "New", uuid: A.toUpperCase() })).toEqual([
      { name: "B", uuid: B },
      { name: "New", uuid: A.toUpperCase() },
    ]);
  });
});

describe("mentionCandidates", () => {
  it("lists groups with their member count, then active members only", () => {
    const members = [
      { id: "a", name: "Kim", email: "kim@x.kr", status: "active" },
      { id: "b", name: "Lee", status: "invited" },
      { id: "c", name: "Park" },
    ];
    expect(mentionCandidates([{ id: "g", name: "MEP", memberCount: 4 }], members, "ko")).toEqual([
      { id: "g", name: "MEP", kind: "group", hint: "4명" },
      { id: "a", name: "Kim", kind: "user", email: "kim@x.kr" },
      { id: "c", name: "Park", kind: "user" },
    ]);
    const hints = [1, 4, 1200].map((memberCount) => mentionCandidates([{ id: "g", name: "MEP", memberCount }], [], "en")[0]!.hint);
    expect(hints).toEqual(["1 member", "4 members", "1,200 members"]);
  });
});
