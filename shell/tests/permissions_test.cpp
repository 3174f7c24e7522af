/*
 * Resolves the built-in capability against the permission manifests and checks exactly which
 * commands and file paths it grants. A capability names permissions or sets; resolving expands
 * them into keys such as "plugin:fs|read_file", each with the windows it holds for, and into path
 * scopes per module. The manifests and the resolved list are parsed once and shared read-only by
 * the tests. Smaller capabilities written inline check single references, and glob_match is tested
 * on its own.
 */
#include "config/permissions.hpp"

#include <gtest/gtest.h>

#include <set>

#include "config/compiled_sources.hpp"

namespace norvane::shell {
namespace {

// Parsed on the first call and kept for the rest of the run, so callers may hold the returned
// reference.
const ManifestMap& manifests() {
  static const ManifestMap map =
      parse_manifests(nlohmann::json::parse(compiled_context_sources().manifests));
  return map;
}

// Resolves any capability against the shared manifests, so an inline one meets the same
// definitions as the built-in one.
AccessControlList resolve(const nlohmann::json& capability) {
  return resolve_capability(capability, manifests());
}

// The capability that ships in the program, resolved once. It calls manifests() on the way, so the
// order in which tests run does not matter.
const AccessControlList& compiled_acl() {
  static const AccessControlList acl =
      resolve(nlohmann::json::parse(compiled_context_sources().capability));
  return acl;
}

// Keeps the command names and drops their entries; windows and locality are checked separately.
std::set<std::string> keys_of(const AccessControlList& acl) {
  std::set<std::string> keys;
  for (const auto& [key, _] : acl.allowed) keys.insert(key);
  return keys;
}

// Builds full keys from a short table: module "fs" with command "exists" gives "plugin:fs|exists".
std::set<std::string> expand(const std::map<std::string, std::vector<std::string>>& by_module) {
  std::set<std::string> keys;
  for (const auto& [module, commands] : by_module) {
    for (const auto& command : commands) keys.insert("plugin:" + module + "|" + command);
  }
  return keys;
}

// The list is spelled out by hand so that a command gained or lost through a manifest or
// capability change fails here and has to be entered on purpose.
TEST(CommandGrants, CapabilityResolvesToExactlyTheGrantedCommands) {
  const auto expected = expand({
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "host_version", "version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
        "read_text_file_lines", "read_text_file_lines_next", "scope-app-index",
        "scope-app-recursive", "write", "write_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  });
  // A set swallows duplicates, so the total is checked as well: a name typed twice in the table
  // would bring it below 113.
  ASSERT_EQ(expected.size(), 113u);
  const auto& acl = compiled_acl();
  // Comparing whole sets reports surplus commands as well as missing ones.
  EXPECT_EQ(keys_of(acl), expected);
  EXPECT_TRUE(acl.denied.empty());
  for (const auto& [key, entries] : acl.allowed) {
    // Stops the test unless there is exactly one entry, because the next lines read entries[0].
    ASSERT_EQ(entries.size(), 1u) << key;
    EXPECT_TRUE(entries[0].local_only) << key;
    EXPECT_EQ(entries[0].window_patterns, std::vector<std::string>{"main"}) << key;
  }
}

TEST(CommandGrants, FileScopeIsLimitedToTheAppDataAndTheSelfTestReport) {
  const auto& scopes = compiled_acl().global_scopes;
  // With a single scope in the map, no module other than fs carries a path scope.
  ASSERT_EQ(scopes.size(), 1u);
  EXPECT_EQ(scopes.at("fs").allow,
            (std::vector<std::string>{"$APPDATA/**", "/tmp/norvane-m0-spike.json"}));
  EXPECT_TRUE(scopes.at("fs").deny.empty());
}

TEST(CommandGrants, InvocationNeedsGrantWindowMainAndLocalContent) {
  const auto& acl = compiled_acl();
  // A call needs all three: a granted key, a matching window and local content. The rows after the
  // first two each break one of them. The key with a trailing space shows that names are compared
  // exactly, without trimming.
  struct Case {
    const char* key;
    const char* window;
    bool local;
    bool permitted;
  } cases[] = {
      {"plugin:fs|read_file", "main", true, true},
      {"plugin:dialog|message", "main", true, true},
      {"plugin:fs|read_file", "main", false, false},
      {"plugin:fs|read_file", "other", true, false},
      {"plugin:fs|remove", "main", true, false},
      {"plugin:fs|write_text_file", "main", true, false},
      {"plugin:fs|read_file ", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
  };
  for (const auto& c : cases) {
    // The key, window and locality are printed on failure because several rows share the same key.
    EXPECT_EQ(acl.permits(c.key, c.window, c.local), c.permitted)
        << c.key << " " << c.window << " " << c.local;
  }
}

TEST(PermissionManifests, FourteenModulesWithTheFileModuleInFull) {
  // Fixed counts notice a manifest entry that was dropped or added, even one that the built-in
  // capability does not use.
  ASSERT_EQ(manifests().size(), 14u);
  const Manifest& fs = manifests().at("fs");
  EXPECT_EQ(fs.permissions.size(), 140u);
  EXPECT_EQ(fs.sets.size(), 151u);
  // Adds up the allowed paths of all fs permissions, so a path lost from any of them changes the
  // total.
  size_t scope_entries = 0;
  for (const auto& [id, permission] : fs.permissions)
    scope_entries += permission.scope_allow.size();
  EXPECT_EQ(scope_entries, 145u);
  EXPECT_EQ(fs.permissions.at("scope-app-index").scope_allow.size(), 5u);
  // A set lists references and not commands: this one joins a set of read commands with a path
  // scope.
  EXPECT_EQ(fs.sets.at("allow-home-read-recursive"),
            (std::vector<std::string>{"read-all", "scope-home-recursive"}));
  EXPECT_EQ(manifests().at("core:window").permissions.size(), 156u);
}

TEST(PermissionManifests, DefaultSetsExpandPerModule) {
  // The nested braces become a JSON object because each inner pair starts with a string; {"main"}
  // becomes an array with one element.
  const auto acl = resolve({{"windows", {"main"}}, {"permissions", {"core:default"}}});
  std::map<std::string, int> per_module;
  // "plugin:" is 7 characters long. In "plugin:menu|append" the bar is at 11, so 11 - 7 = 4
  // characters from position 7 give "menu".
  for (const auto& key : keys_of(acl)) per_module[key.substr(7, key.find('|') - 7)]++;
  // These add up to 92 commands. The other 21 of the 113 in the built-in capability belong to
  // dialog, fs, process and updater. The "core:" of the manifest names does not appear in the
  // keys.
  EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 8},
                                                    {"event", 4},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"path", 8},
                                                    {"resources", 1},
                                                    {"tray", 12},
                                                    {"webview", 4},
                                                    {"window", 28}}));
}

TEST(PermissionManifests, SingleGrantsTable) {
  // One reference per row, with all the commands and fs paths it yields. A permission can bring a
  // differently named command, as allow-ask brings message, or several, as allow-write-file brings
  // open and write too. A scope permission brings paths without commands, and deny-default adds
  // nothing to the allowed keys.
  struct Case {
    const char* reference;
    std::set<std::string> keys;
    std::vector<std::string> fs_scope;
  } cases[] = {
      {"dialog:allow-ask", {"plugin:dialog|message"}, {}},
      {"dialog:default", {"plugin:dialog|message", "plugin:dialog|save", "plugin:dialog|open"}, {}},
      {"fs:allow-write-file", {"plugin:fs|write_file", "plugin:fs|open", "plugin:fs|write"}, {}},
      {"fs:default",
       {"plugin:fs|mkdir", "plugin:fs|read_dir", "plugin:fs|read_file", "plugin:fs|read_text_file",
        "plugin:fs|read_text_file_lines", "plugin:fs|read_text_file_lines_next", "plugin:fs|exists",
        "plugin:fs|scope-app-index", "plugin:fs|scope-app-recursive"},
       {}},
      {"fs:scope-home-recursive", {}, {"$HOME", "$HOME/**"}},
      {"fs:deny-default", {}, {}},
  };
  for (const auto& c : cases) {
    const auto acl = resolve({{"windows", {"main"}}, {"permissions", {c.reference}}});
    EXPECT_EQ(keys_of(acl), c.keys) << c.reference;
    const auto scope = acl.global_scopes.find("fs");
    // A reference without paths may leave no "fs" scope at all; that counts as an empty list here,
    // so both forms pass.
    EXPECT_EQ(scope == acl.global_scopes.end() ? std::vector<std::string>{} : scope->second.allow,
              c.fs_scope)
        << c.reference;
  }
  // An unknown permission or module throws, so a typing error in a capability is noticed instead
  // of silently granting less.
  EXPECT_THROW(resolve({{"windows", {"main"}}, {"permissions", {"fs:allow-teleport"}}}),
               std::runtime_error);
  EXPECT_THROW(resolve({{"windows", {"main"}}, {"permissions", {"nosuch:default"}}}),
               std::runtime_error);
}

TEST(GlobMatch, Table) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"ma*", "main", true},
      {"/a/**", "/a/b/c.pdf", true},
      {"/a/**", "/a", false},
      {"/a/*", "/a/b", true},
      {"/a/*", "/a/b/c", false},
      {"/a/**/c", "/a/x/y/c", true},
      {"/tmp/x.json", "/tmp/x.json", true},
      {"/tmp/x.json", "/tmp/x.jsonx", false},
      {"", "", true},
      {"?", "/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace norvane::shell
