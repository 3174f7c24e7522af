#pragma once
// Switches that only the test build of the shell (target norvane-test) obeys; the shipped
// program is compiled without them and ignores the variables.
//   NORVANE_SHELL_FAULT=context      start-up is fed a broken configuration record
//   NORVANE_SHELL_TEST_SCRIPT=FILE   the body of an async function run in the first local page,
//   NORVANE_SHELL_TEST_RESULT=FILE   with its JSON result written here
//   NORVANE_SHELL_TEST_WEB_ORIGIN, NORVANE_SHELL_TEST_UPDATE_KEY   replace the build's web
//                                    origin (and so the update endpoint) and update public key
//   NORVANE_SHELL_TEST_BACKEND_URL   replaces the build's backend (its content policy follows)
//   NORVANE_SHELL_TEST_WEB_DIST=DIR  the local origin serves this web build instead of the
//                                    embedded one (a build made for a test server)
//   NORVANE_SHELL_TEST_UPDATE_AUTHORITY=FILE   the only authorities the updater trusts
//   NORVANE_SHELL_TEST_START_PATH=PATH   the first local page, instead of the configured one
//   NORVANE_SHELL_TEST_SELF_TEST_REPORT=FILE   the offline self-test's report goes here (and
//                                    the file-system scope grants this file instead)

#include <string>

#include "assets/embedded_files.hpp"
#include "config/compiled_sources.hpp"

namespace norvane::shell {

class Host;

ContextSources with_test_fault(ContextSources sources);
ContextSources with_test_self_test_report(ContextSources sources);
std::string self_test_report_path();
BuildSettings with_test_settings(BuildSettings settings);
const EmbeddedTable& with_test_web_dist(const EmbeddedTable& compiled);
void install_test_script(Host& host);
std::string test_update_authority();  // empty: the system's authorities
std::string test_start_path(std::string configured);

}  // namespace norvane::shell
