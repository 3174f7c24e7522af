#pragma once
// What a plugin sees of one command invocation from the page, and how it answers.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace norvane::shell {

class Host;

struct Invocation {
  nlohmann::json args = nlohmann::json::object();  // the argument record
  std::optional<std::string> body;                 // raw bytes, when the page sent bytes
  std::map<std::string, std::string> headers;      // lower-case names; the raw-bytes arguments
};

struct Reply {
  bool ok = true;
  nlohmann::json value;              // JSON answer (null = nothing)
  std::optional<std::string> bytes;  // answer with bytes instead
  std::string error;

  static Reply of(nlohmann::json value) { return {true, std::move(value), std::nullopt, ""}; }
  static Reply of_bytes(std::string bytes) { return {true, nullptr, std::move(bytes), ""}; }
  static Reply failure(std::string message) {
    return {false, nullptr, std::nullopt, std::move(message)};
  }
};

// Answers the page exactly once; may be called from any thread.
using Respond = std::function<void(Reply)>;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The module name in command keys: "plugin:" + name + "|" + command.
  virtual std::string name() const = 0;
  // Runs before the window exists; a plugin may end start-up here through Host::quit.
  virtual void setup(Host&) {}
  // False when this plugin does not implement `command`.
  virtual bool invoke(Host& host, const std::string& command, const Invocation& invocation,
                      const Respond& respond) = 0;
};

// Runs `work` on a worker thread and answers with its result (nothing: the work answered
// itself); exceptions become errors.
void respond_in_background(Respond respond, std::function<std::optional<Reply>()> work);

}  // namespace norvane::shell
