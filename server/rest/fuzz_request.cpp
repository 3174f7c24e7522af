// libFuzzer target: any request text must be parsed, planned and rendered, or refused
// with a RestError; never a crash, a hang or an escape from the pipeline's errors.
#include <cstddef>
#include <cstdint>
#include <string>

#include "error.hpp"
#include "plan.hpp"
#include "request.hpp"
#include "sql.hpp"

using namespace norvane::server::rest;

namespace {

Schema fixture() {
  Schema s;
  s.exposed = {"public"};
  auto add = [&](std::string name, std::vector<std::string> columns) {
    Relation r;
    r.schema = "public";
    r.name = name;
    for (auto& c : columns) r.columns.push_back({c, "text", true, std::nullopt, false});
    r.primary_key = {"id"};
    r.unique_keys = {{"id"}};
    s.relations.emplace(std::pair{r.schema, r.name}, r);
  };
  add("items", {"id", "name", "data", "owner_id"});
  add("owners", {"id", "name", "boss_id"});
  s.foreign_keys = {{"items_owner_id_fkey", "public", "items", {"owner_id"}, "public", "owners", {"id"}},
                    {"owners_boss_id_fkey", "public", "owners", {"boss_id"}, "public", "owners", {"id"}}};
  Function f;
  f.schema = "public";
  f.name = "find";
  f.arguments = {{"p_q", "text", false}, {"p_n", "integer", true}};
  f.returns = Function::Returns::composite;
  f.returns_set = true;
  f.return_relation = "items";
  f.return_schema = "public";
  s.functions.emplace(std::pair{f.schema, f.name}, f);
  return s;
}

}  // namespace

// Input: method byte, then "path?query" up to the first newline, then the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Schema schema = fixture();
  if (size == 0) return 0;
  static const char* methods[] = {"GET", "HEAD", "POST", "PATCH", "DELETE"};
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Request request;
  request.method = methods[data[0] % 5];
  auto newline = text.find('\n');
  std::string target = text.substr(0, newline);
  request.body = newline == std::string::npos ? "" : text.substr(newline + 1);
  auto q = target.find('?');
  request.path = target.substr(0, q);
  request.query = q == std::string::npos ? "" : target.substr(q + 1);
  request.headers["Prefer"] = "return=representation, count=exact";
  try {
    render(make_plan(parse_request(request, schema.exposed), schema));
  } catch (const RestError&) {
  }
  return 0;
}
