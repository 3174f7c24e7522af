#pragma once
// Switches that only the test build of the shell (target norvane-test) obeys; the shipped
// program is compiled without them and ignores the variables.
//   NORVANE_SHELL_FAULT=context      start-up is fed a broken configuration record
//   NORVANE_SHELL_TEST_SCRIPT=FILE   the body of an async function run in the first local page,
//   NORVANE_SHELL_TEST_RESULT=FILE   with its JSON result written here

#include "config/compiled_sources.hpp"

namespace norvane::shell {

class Host;

ContextSources with_test_fault(ContextSources sources);
void install_test_script(Host& host);

}  // namespace norvane::shell
