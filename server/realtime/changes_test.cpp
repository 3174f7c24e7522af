/*
 * Checks parsing, matching and message building together, on hand-made changes of one table.
 * Matching runs from a table of cases in which a raw entry is parsed first, so a parser mistake
 * shows up there as well. The remaining tests cover the entries that must be refused, the echo in
 * the join reply, and how much of a row reaches the message for each change type.
 */
#include "realtime/changes.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

// Without a third argument the old row is null, as for an insert. The braces around id make a
// one-element array, the shape change_data walks to reduce the old row.
json change(const std::string& type, json record, json old_record = nullptr) {
  return {{"schema", "public"},      {"table", "markups"},       {"type", type},
          {"commit_timestamp", "t"}, {"columns", json::array()}, {"primary_key", {"id"}},
          {"record", record},        {"old_record", old_record}};
}

// The fixed id 7 is what the expected join replies below contain.
ChangeBinding binding(const json& entry) { return parse_change_binding(entry, 7); }

TEST(Changes, MatchesEventSchemaTableAndFilter) {
  const json row = {{"id", "m1"}, {"sheet_id", "s1"}, {"page", 3}, {"status", "open"}};
  struct Case {
    const char* what;
    json entry;
    json change;
    bool matches;
  };
  // The row's page is a JSON number while filters are text, so page=eq.3 shows the conversion.
  // page=gt.10 must fail because 3 is less than 10; compared as text, "3" would come after "10"
  // and match. The delete case has a null record, so it can match only through the old row.
  const Case cases[] = {
      {"every event",
       {{"event", "*"}, {"schema", "public"}, {"table", "markups"}},
       change("INSERT", row),
       true},
      {"other event", {{"event", "UPDATE"}, {"schema", "public"}}, change("INSERT", row), false},
      {"other schema", {{"event", "*"}, {"schema", "audit"}}, change("INSERT", row), false},
      {"other table",
       {{"event", "*"}, {"schema", "public"}, {"table", "sheets"}},
       change("INSERT", row),
       false},
      {"no table: whole schema",
       {{"event", "*"}, {"schema", "public"}},
       change("INSERT", row),
       true},
      {"eq",
       {{"event", "*"}, {"schema", "public"}, {"filter", "sheet_id=eq.s1"}},
       change("INSERT", row),
       true},
      {"eq other",
       {{"event", "*"}, {"schema", "public"}, {"filter", "sheet_id=eq.s2"}},
       change("INSERT", row),
       false},
      {"eq number",
       {{"event", "*"}, {"schema", "public"}, {"filter", "page=eq.3"}},
       change("INSERT", row),
       true},
      {"neq",
       {{"event", "*"}, {"schema", "public"}, {"filter", "sheet_id=neq.s1"}},
       change("INSERT", row),
       false},
      {"gt numeric",
       {{"event", "*"}, {"schema", "public"}, {"filter", "page=gt.10"}},
       change("INSERT", row),
       false},
      {"lte numeric",
       {{"event", "*"}, {"schema", "public"}, {"filter", "page=lte.3"}},
       change("INSERT", row),
       true},
      {"in",
       {{"event", "*"}, {"schema", "public"}, {"filter", "status=in.(done,open)"}},
       change("INSERT", row),
       true},
      {"missing column",
       {{"event", "*"}, {"schema", "public"}, {"filter", "nope=eq.1"}},
       change("INSERT", row),
       false},
      {"delete filters on the old row",
       {{"event", "DELETE"}, {"schema", "public"}, {"filter", "sheet_id=eq.s1"}},
       change("DELETE", nullptr, row),
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(binding_matches(binding(c.entry), c.change), c.matches) << c.what;
  }
}

TEST(Changes, RefusesBindingsItCannotApply) {
  // In order: an unknown event, no schema, a schema that is not a string, a filter without =, one
  // without a column, an unknown operator, an in list without parentheses, and an entry that is
  // not an object.
  const json bad[] = {
      {{"event", "TRUNCATE"}, {"schema", "public"}},
      {{"event", "*"}},
      {{"event", "*"}, {"schema", 5}},
      {{"event", "*"}, {"schema", "public"}, {"filter", "sheet_id"}},
      {{"event", "*"}, {"schema", "public"}, {"filter", "=eq.1"}},
      {{"event", "*"}, {"schema", "public"}, {"filter", "name=like.a%"}},
      {{"event", "*"}, {"schema", "public"}, {"filter", "status=in.open"}},
      json::array(),
  };
  for (const json& entry : bad) EXPECT_THROW(binding(entry), BindingError) << entry.dump();
}

TEST(Changes, EchoesBindingsAndKeepsOnlyTheKeyOfOldRows) {
  const json entry = {
      {"event", "*"}, {"schema", "public"}, {"table", "markups"}, {"filter", "sheet_id=eq.s1"}};
  EXPECT_EQ(binding_reply(binding(entry)), json({{"id", 7},
                                                 {"event", "*"},
                                                 {"schema", "public"},
                                                 {"table", "markups"},
                                                 {"filter", "sheet_id=eq.s1"}}));
  // Comparing the whole object also proves that no table or filter key appears, not even as null.
  EXPECT_EQ(binding_reply(binding({{"event", "INSERT"}, {"schema", "public"}})),
            json({{"id", 7}, {"event", "INSERT"}, {"schema", "public"}}));

  // The body column is outside the primary key, so it may appear in record but must be gone from
  // old_record.
  const json row = {{"id", "m1"}, {"body", "secret"}};
  const json inserted = change_data(change("INSERT", row));
  EXPECT_EQ(inserted["record"], row);
  EXPECT_FALSE(inserted.contains("old_record"));
  // The same row serves as new and old version, so a difference between the two in the result
  // comes from the reduction alone.
  const json updated = change_data(change("UPDATE", row, row));
  EXPECT_EQ(updated["old_record"], json({{"id", "m1"}}));
  const json deleted = change_data(change("DELETE", nullptr, row));
  EXPECT_EQ(deleted["old_record"], json({{"id", "m1"}}));
  // The key must be absent, not null, although the captured change carries a null record.
  EXPECT_FALSE(deleted.contains("record"));
  EXPECT_TRUE(deleted["errors"].is_null());
}

}  // namespace
}  // namespace norvane::server::realtime
