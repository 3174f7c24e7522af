/*
 * Keeps an object as a database row plus a file at root/bucket/version. The static methods only
 * run SQL on the connection they are given and touch no files. Storing goes from new_version(),
 * through the caller writing the file, to save(), with discard() for a version that ends up
 * without a row. sweep_retired_files() and record_missing_hashes() are upkeep and open their own
 * owner transactions through the pool.
 */
#include "storage/object_store.hpp"

#include <unistd.h>

#include <iostream>
#include <random>

#include "storage/atomic_file.hpp"
#include "storage/content_hash.hpp"

namespace norvane::server::storage {
namespace {

using nlohmann::json;

std::string random_uuid() {
  // One generator per thread, seeded on first use, so concurrent calls share no state and need no
  // lock.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  const std::uint64_t high = generator(), low = generator();
  char text[37];
  // Lays the 128 bits out as a version 4 UUID: the literal 4 is the version, and 0x8000 over 14
  // random bits makes the fourth group start with 8, 9, a or b. The text takes 36 characters and
  // the terminator.
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
                static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                static_cast<unsigned>(high & 0x0FFF),
                static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

// Carries a list of any length in one statement parameter; an empty list becomes "[]" and matches
// no row.
std::string names_json(const std::vector<std::string>& names) { return json(names).dump(); }

// Only these columns may be sorted on; the value is spliced into SQL.
const char* sort_expression(const std::string& column) {
  if (column == "created_at") return "created_at";
  if (column == "updated_at") return "updated_at";
  if (column == "last_accessed_at") return "last_accessed_at";
  // An unknown column is not an error but sorts by name. Since only literals are returned, no text
  // of the caller gets into the statement.
  return "name";
}

// Makes wildcards in a search match themselves: "50%_a" becomes "50\%\_a". The pattern in list()
// names the backslash as its escape character to match.
std::string like_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

ObjectStore::ObjectStore(std::filesystem::path root, db::Pool& pool)
    : root_(std::move(root)), pool_(pool) {}

std::filesystem::path ObjectStore::file_of(const std::string& bucket,
                                           const std::string& version) const {
  return root_ / bucket / version;
}

std::string ObjectStore::new_version(const std::string& bucket) const {
  std::filesystem::create_directories(root_ / bucket);
  return random_uuid();
}

bool ObjectStore::bucket_exists(PGconn* connection, const std::string& bucket) {
  return db::exec(connection, "select 1 from storage.buckets where id = $1", {bucket}).rows() == 1;
}

// False for a missing bucket as well as for a private one.
bool ObjectStore::bucket_is_public(PGconn* connection, const std::string& bucket) {
  return db::exec(connection, "select 1 from storage.buckets where id = $1 and public", {bucket})
             .rows() == 1;
}

std::optional<StoredObject> ObjectStore::find(PGconn* connection, const std::string& bucket,
                                              const std::string& name) {
  const db::Result result =
      db::exec(connection,
               "select id, version, metadata, updated_at from storage.objects "
               "where bucket_id = $1 and name = $2",
               {bucket, name});
  // A row that the policies hide from the caller's role looks the same as a missing one.
  if (result.rows() == 0) return std::nullopt;
  return StoredObject{result.text(0, 0), result.text(0, 1), json::parse(result.text(0, 2)),
                      result.text(0, 3)};
}

// Names without a visible row are simply left out. The result comes in the database's order, not
// that of `names`, so callers should look names up instead of pairing by position.
std::vector<std::string> ObjectStore::readable(PGconn* connection, const std::string& bucket,
                                               const std::vector<std::string>& names) {
  const db::Result result = db::exec(connection,
                                     "select name from storage.objects where bucket_id = $1 "
                                     "and name in (select jsonb_array_elements_text($2::jsonb))",
                                     {bucket, names_json(names)});
  std::vector<std::string> found;
  for (int row = 0; row < result.rows(); ++row) found.push_back(result.text(row, 0));
  return found;
}

std::string ObjectStore::save(PGconn* connection, const NewObject& object, bool upsert) {
  // The eTag is the quoted version id, so it changes with each new version even when the bytes are
  // the same.
  json metadata = {{"size", object.size},
                         {"mimetype", object.content_type},
                         {"cacheControl", object.cache_control},
                         {"eTag", "\"" + object.version + "\""},
                         {"contentLength", object.size},
                         {"httpStatusCode", 200}};
  // The key is left out, not stored empty, because record_missing_hashes() finds its work by the
  // absence of this key.
  if (!object.sha256.empty()) metadata["sha256"] = object.sha256;
  // lastModified is set inside the statement, so it comes from the database's clock and, on an
  // upsert, equals updated_at.
  std::string sql =
      "insert into storage.objects as o (bucket_id, name, owner, version, metadata, user_metadata) "
      "values ($1, $2, $3::uuid, $4::uuid, jsonb_set($5::jsonb, '{lastModified}', "
      "to_jsonb(now())), $6::jsonb)";
  // The replaced row keeps its id and created_at, so the id returned below is then that of the
  // existing object.
  if (upsert) {
    sql +=
        " on conflict (bucket_id, name) do update set version = excluded.version, "
        "owner = excluded.owner, metadata = excluded.metadata, "
        "user_metadata = excluded.user_metadata, updated_at = now(), last_accessed_at = now()";
  }
  sql += " returning id";
  // User metadata that is JSON null goes in as an empty optional; dumping it would send the text
  // "null", which the cast turns into a JSON null.
  const db::Result result =
      db::exec(connection, sql,
               {object.bucket, object.name, object.owner, object.version, metadata.dump(),
                object.user_metadata.is_null() ? std::optional<std::string>()
                                               : object.user_metadata.dump()});
  return result.text(0, 0);
}

// Deletes and reports in one statement, so the answer lists exactly the rows that went; names that
// matched nothing are absent from it. jsonb_agg over no rows is null, which coalesce turns into an
// empty array. The files stay on disk until sweep_retired_files() runs.
json ObjectStore::remove(PGconn* connection, const std::string& bucket,
                         const std::vector<std::string>& names) {
  const db::Result result =
      db::exec(connection,
               "with removed as (delete from storage.objects where bucket_id = $1 "
               "and name in (select jsonb_array_elements_text($2::jsonb)) returning *) "
               "select coalesce(jsonb_agg(jsonb_build_object('name', name, 'id', id, 'bucket_id', "
               "bucket_id, "
               "'owner', owner, 'updated_at', updated_at, 'created_at', created_at, "
               "'last_accessed_at', last_accessed_at, 'metadata', metadata)), '[]') from removed",
               {bucket, names_json(names)});
  return json::parse(result.text(0, 0));
}

json ObjectStore::list(PGconn* connection, const std::string& bucket, const ListOptions& options) {
  // The added slash keeps the match to whole segments: "proj" must not bring in "proj-2/a.pdf".
  const std::string folder = options.prefix.empty() ? "" : options.prefix + "/";
  // One level below the folder: files as they are, deeper names folded into their folder,
  // which comes back with null id and times as the client expects.
  const std::string sql =
      std::string("select coalesce(jsonb_agg(to_jsonb(entry) order by ") +
      sort_expression(options.sort_column) + (options.descending ? " desc" : " asc") +
      " nulls last, name), '[]') from ("
      "select * from (select distinct on (name, is_folder) name, "
      "case when is_folder then null else id end as id, "
      "case when is_folder then null else updated_at end as updated_at, "
      "case when is_folder then null else created_at end as created_at, "
      "case when is_folder then null else last_accessed_at end as last_accessed_at, "
      "case when is_folder then null else metadata end as metadata, is_folder "
      "from (select split_part(rest, '/', 1) as name, strpos(rest, '/') > 0 as is_folder, o.* "
      "      from (select substr(name, char_length($2) + 1) as rest, id, updated_at, created_at, "
      "                   last_accessed_at, metadata "
      "            from storage.objects where bucket_id = $1 and starts_with(name, $2)) o) levels "
      "where name ilike $3 || '%' escape '\\' "
      "order by name, is_folder desc) folded "
      "order by " +
      sort_expression(options.sort_column) + (options.descending ? " desc" : " asc") +
      " nulls last, name limit $4 offset $5) entry";
  // The search matches only the start of an entry's name, ignoring case: "pla" finds "Plan.pdf"
  // but not "floorplan.pdf".
  const db::Result result =
      db::exec(connection, sql,
               {bucket, folder, like_escaped(options.search), std::to_string(options.limit),
                std::to_string(options.offset)});
  json entries = json::parse(result.text(0, 0));
  // The flag was needed for folding and came along with `select *`; it is not part of the client's
  // entries.
  for (json& entry : entries) entry.erase("is_folder");
  return entries;
}

void ObjectStore::sweep_retired_files() {
  pool_.with_owner_transaction([&](PGconn* connection) {
    // Rows written by another transaction show up here only once it has committed, so a
    // replacement that was rolled back keeps its old file.
    const db::Result retired = db::exec(
        connection, "delete from storage.retired_files returning bucket_id, version::text");
    for (int row = 0; row < retired.rows(); ++row)
      discard(retired.text(row, 0), retired.text(row, 1));
    return true;
  });
}

// Works in batches: one transaction reads up to 200 rows, the files are hashed with no transaction
// open, and each result is stored in a transaction of its own. Slow reads of large files therefore
// hold no database locks.
std::size_t ObjectStore::record_missing_hashes(std::stop_token stop) {
  struct Unhashed {
    std::string id, bucket, version;
  };
  std::size_t recorded = 0;
  std::string after = "00000000-0000-0000-0000-000000000000";
  for (;;) {
    std::vector<Unhashed> batch;
    pool_.with_owner_transaction([&](PGconn* connection) {
      const db::Result rows = db::exec(
          connection,
          "select id::text, bucket_id, version::text from storage.objects "
          "where not (metadata ? 'sha256') and version is not null and id > $1::uuid "
          "order by id limit 200",
          {after});
      for (int row = 0; row < rows.rows(); ++row)
        batch.push_back({rows.text(row, 0), rows.text(row, 1), rows.text(row, 2)});
      return true;
    });
    if (batch.empty()) return recorded;
    // Pages by the last id seen, not by offset. Rows leave the query once they are hashed, so an
    // offset would skip others, and an object whose file cannot be read would come up again
    // without end.
    after = batch.back().id;
    for (const Unhashed& object : batch) {
      // Checked between objects, so a file already being hashed is finished first. What was
      // recorded so far stays, and a later call picks up the rest.
      if (stop.stop_requested()) return recorded;
      std::string hash;
      try {
        hash = file_sha256_hex(file_of(object.bucket, object.version));
      } catch (const std::exception& error) {
        // One unreadable file must not end the run. Its row still lacks the hash, so the next call
        // tries it again.
        std::clog << "storage: no hash for object " << object.id << ": " << error.what() << '\n';
        continue;
      }
      // Only while the row still points at the file that was read.
      pool_.with_owner_transaction([&](PGconn* connection) {
        // `returning 1` gives one row when the update took hold and none when the object was
        // replaced or removed in the meantime, so the count covers only hashes really stored. The
        // || adds this key and leaves the rest of the metadata as it is.
        recorded += db::exec(connection,
                             "update storage.objects set metadata = metadata || "
                             "jsonb_build_object('sha256', $3::text) "
                             "where id = $1::uuid and version = $2::uuid returning 1",
                             {object.id, object.version, hash})
                        .rows();
        return true;
      });
    }
  }
}

// The result of unlink() is not looked at, so a file that is already gone is no error and
// discarding twice does no harm. A reader that has the file open can still read it to the end.
void ObjectStore::discard(const std::string& bucket, const std::string& version) const {
  ::unlink(file_of(bucket, version).c_str());
}

}  // namespace norvane::server::storage
