#pragma once
// The five plugins of the shell, registered in this order by `run`.

#include <memory>

#include "host/plugin.hpp"

namespace norvane::shell {

std::unique_ptr<Plugin> single_instance_plugin();
std::unique_ptr<Plugin> updater_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> fs_plugin();
std::unique_ptr<Plugin> process_plugin();

}  // namespace norvane::shell
