// Request grammar cases from testdata/grammar_cases.txt: a request in, the rendered
// statement (fragments and parameters) or the refusal out, against a small fixed schema.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "error.hpp"
#include "plan.hpp"
#include "request.hpp"
#include "sql.hpp"

namespace norvane::server::rest {
namespace {

// Makes "id" a bigint and other columns text. The key serves as both primary key and sole unique
// key, so a table without an "id" column must pass its own.
Relation table(std::string name, std::vector<std::string> columns, std::vector<std::string> key = {"id"}) {
  Relation r;
  r.schema = "public";
  r.name = std::move(name);
  for (auto& c : columns) r.columns.push_back({c, c == "id" ? "bigint" : "text", true, std::nullopt, false});
  r.primary_key = key;
  r.unique_keys.push_back(key);
  return r;
}

// The tables cover different shapes of relationship: films point to directors, roles point back to
// films, posters use their foreign key as primary key and so have at most one row per film,
// directors refer to themselves, and film_genres links two tables through a two-column key.
Schema fixture() {
  Schema s;
  s.exposed = {"public"};
  for (auto r : {table("films", {"id", "title", "year", "tags", "data", "director_id"}),
                 table("directors", {"id", "name", "mentor_id"}),
                 table("roles", {"id", "film_id", "actor"}),
                 table("posters", {"film_id", "url"}, {"film_id"}),
                 table("genres", {"id", "label"}),
                 table("film_genres", {"film_id", "genre_id"}, {"film_id", "genre_id"})}) {
    // Copies the names before r is moved from; its strings could not be relied on afterwards.
    auto key = std::pair{r.schema, r.name};
    s.relations.emplace(key, std::move(r));
  }
  // Position 0 is "id" because table() keeps the order of the given list; putting another column
  // first would move the default to it.
  s.relations.at({"public", "directors"}).columns[0].default_sql = "nextval('directors_id_seq'::regclass)";
  s.foreign_keys = {{"films_director_id_fkey", "public", "films", {"director_id"}, "public", "directors", {"id"}},
                    {"roles_film_id_fkey", "public", "roles", {"film_id"}, "public", "films", {"id"}},
                    {"posters_film_id_fkey", "public", "posters", {"film_id"}, "public", "films", {"id"}},
                    {"directors_mentor_id_fkey", "public", "directors", {"mentor_id"}, "public", "directors", {"id"}},
                    {"film_genres_film_id_fkey", "public", "film_genres", {"film_id"}, "public", "films", {"id"}},
                    {"film_genres_genre_id_fkey", "public", "film_genres", {"genre_id"}, "public", "genres", {"id"}}};
  Function search;
  search.schema = "public";
  search.name = "search_films";
  search.arguments = {{"p_query", "text", false}, {"p_limit", "integer", true}};
  search.returns = Function::Returns::composite;
  search.returns_set = true;
  search.return_relation = "films";
  search.return_schema = "public";
  s.functions.emplace(std::pair{search.schema, search.name}, search);
  Function add;
  add.schema = "public";
  add.name = "add";
  add.arguments = {{"a", "integer", false}, {"b", "integer", true}};
  add.return_type = "integer";
  s.functions.emplace(std::pair{add.schema, add.name}, add);
  return s;
}

// A key may occur on several lines, such as sql or header, so each maps to a list. one() returns
// the first value, or an empty string if there is none.
struct Case {
  int line = 0;
  std::map<std::string, std::vector<std::string>> fields;
  std::string one(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() || it->second.empty() ? "" : it->second.front();
  }
};

// Reads "key: value" lines; a blank line ends a case. Comment lines are skipped even within a case
// but still counted, so the recorded line matches the file.
std::vector<Case> load_cases() {
  std::ifstream in(NORVANE_REST_CASES);
  std::vector<Case> cases;
  Case current;
  std::string line;
  int number = 0;
  auto flush = [&] {
    // Skipping empty cases lets several blank lines stand in a row.
    if (!current.fields.empty()) cases.push_back(current);
    current = Case{};
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line[0] == '#') continue;
    if (line.empty()) {
      flush();
      continue;
    }
    // Splits at the first ": ", so "header: Prefer: count=exact" keeps "Prefer: count=exact" as
    // its value, which request_of() splits again. A line without the separator becomes a key with
    // an empty value.
    auto colon = line.find(": ");
    if (current.fields.empty()) current.line = number;
    current.fields[line.substr(0, colon)].push_back(colon == std::string::npos ? "" : line.substr(colon + 2));
  }
  // The last case need not be followed by a blank line.
  flush();
  return cases;
}

Request request_of(const Case& c) {
  Request r;
  std::string target;
  // The method is itself the key and the target its value: "GET: /films?select=id" sets the method
  // to GET, the path to "/films" and the query to "select=id".
  for (const char* method : {"GET", "HEAD", "POST", "PATCH", "DELETE", "PUT"}) {
    if (c.fields.count(method)) {
      r.method = method;
      target = c.one(method);
    }
  }
  auto q = target.find('?');
  r.path = target.substr(0, q);
  r.query = q == std::string::npos ? "" : target.substr(q + 1);
  for (const auto& h : c.fields.count("header") ? c.fields.at("header") : std::vector<std::string>{}) {
    auto colon = h.find(": ");
    r.headers[h.substr(0, colon)] = h.substr(colon + 2);
  }
  r.body = c.one("body");
  return r;
}

// Parameters 5 and null come out as "5 | NULL", the form a params line must have.
std::string joined_params(const Statement& s) {
  std::string out;
  for (const auto& p : s.params) out += (out.empty() ? "" : " | ") + (p ? *p : std::string("NULL"));
  return out;
}

TEST(RestGrammar, CasesFromDataFile) {
  const Schema schema = fixture();
  auto cases = load_cases();
  // An unreadable file yields no lines and thus no cases; without this check the loop would run
  // zero times and the test would pass.
  ASSERT_GT(cases.size(), 0u) << "no cases read from " << NORVANE_REST_CASES;
  for (const auto& c : cases) {
    SCOPED_TRACE("case at grammar_cases.txt:" + std::to_string(c.line));
    Request request = request_of(c);
    std::optional<ApiError> error;
    Statement statement;
    // Catches refusals alone; another exception escapes and fails the test. The error is copied
    // out because e ends with the handler.
    try {
      statement = render(make_plan(parse_request(request, schema.exposed), schema));
    } catch (const RestError& e) {
      error = e.error();
    }
    if (c.fields.count("error")) {
      // ASSERT stops the whole test, so later cases do not run once one is wrongly accepted or
      // refused; the EXPECT checks report and go on.
      ASSERT_TRUE(error.has_value()) << "accepted; rendered: " << statement.sql;
      EXPECT_EQ(std::to_string(error->status) + " " + error->code, c.one("error")) << error->message;
      if (c.fields.count("message")) {
        EXPECT_EQ(error->message, c.one("message"));
      }
      // For an expected refusal the sql, absent and params lines are not looked at.
      continue;
    }
    ASSERT_FALSE(error.has_value()) << error->code << ": " << error->message << " / " << error->details.value_or("");
    // Fragments are searched for anywhere in the statement, in no particular order, whereas params
    // must match completely and in sequence.
    for (const auto& fragment : c.fields.count("sql") ? c.fields.at("sql") : std::vector<std::string>{}) {
      EXPECT_NE(statement.sql.find(fragment), std::string::npos) << "missing: " << fragment << "\nin: " << statement.sql;
    }
    for (const auto& fragment : c.fields.count("absent") ? c.fields.at("absent") : std::vector<std::string>{}) {
      EXPECT_EQ(statement.sql.find(fragment), std::string::npos) << "present: " << fragment << "\nin: " << statement.sql;
    }
    if (c.fields.count("params")) {
      EXPECT_EQ(joined_params(statement), c.one("params"));
    }
  }
}

}  // namespace
}  // namespace norvane::server::rest
