/*
 * Shows native GTK file choosers and message boxes for the page and answers with what the user
 * chose. A call returns once the dialog is shown; the answer follows from its "response" signal.
 * In between, a heap-allocated PendingDialog carries the host and the responder: the signal holds
 * it as a raw pointer, and the response handler takes it back and frees it. Picked paths enter the
 * host's file scope before the page hears of them, so it can use them at once.
 */
#include <memory>

#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"

namespace norvane::shell {
namespace {

// A missing key and a value of another type both read as "", so callers need only test for empty.
std::string text_option(const nlohmann::json& options, const char* name) {
  const auto found = options.find(name);
  return found != options.end() && found->is_string() ? found->get<std::string>() : "";
}

// Entries that are not objects, and extensions that are not strings, are skipped rather than
// failing the whole dialog.
void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  const auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& filter : *filters) {
    if (!filter.is_object()) continue;
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, text_option(filter, "name").c_str());
    for (const auto& extension : filter.value("extensions", nlohmann::json::array())) {
      if (!extension.is_string()) continue;
      // Patterns are case-sensitive; drawings arrive as ".pdf" and ".PDF" alike.
      std::string lower = extension.get<std::string>(), upper = lower;
      for (auto& c : lower) c = g_ascii_tolower(c);
      for (auto& c : upper) c = g_ascii_toupper(c);
      // The page sends extensions without the dot: "pdf" becomes "*.pdf" and "*.PDF".
      gtk_file_filter_add_pattern(gtk_filter, ("*." + lower).c_str());
      gtk_file_filter_add_pattern(gtk_filter, ("*." + upper).c_str());
    }
    // The chooser takes ownership of the new filter, so it is not unreferenced here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// What a response handler needs after invoke has returned. `respond` is a copy, because the
// caller's reference may be gone by the time the user answers.
struct PendingDialog {
  Host* host;
  Respond respond;
  // Chooses the answer's shape: an array of paths when true, one plain string when false. Message
  // boxes have no use for it and pass false.
  bool multiple;
};

// Answers null for a cancelled or closed dialog, and also when the selection yields no local file
// name. The unique_ptr frees the pending state on return.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  nlohmann::json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Both the list and its strings belong to the caller, hence g_slist_free_full with g_free
    // below.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    nlohmann::json paths = nlohmann::json::array();
    for (GSList* item = files; item != nullptr; item = item->next) {
      const std::string path = static_cast<char*>(item->data);
      pending->host->fs_scope().allow_picked(path);  // the page reads or writes exactly this path
      paths.push_back(path);
    }
    g_slist_free_full(files, g_free);
    if (!paths.empty()) result = pending->multiple ? paths : paths[0];
  }
  pending->respond(Reply::of(result));
  // A native chooser is a plain object whose only reference came from gtk_file_chooser_native_new;
  // a message box is a toplevel window and is destroyed instead.
  g_object_unref(dialog);
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  // Closing the box by its window button or Escape gives another response code and so answers
  // false, even when OK is the only button.
  pending->respond(Reply::of(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

class DialogPlugin : public Plugin {
 public:
  std::string name() const override { return "dialog"; }

  // False means the command is not one of this plugin's and nothing was answered. True means
  // `respond` will be called once the user closes the dialog.
  bool invoke(Host& host, const std::string& command, const Invocation& invocation,
              const Respond& respond) override {
    const auto& args = invocation.args;
    // Options may come nested under "options" or as the arguments themselves; the rest of the
    // plugin sees one shape.
    const nlohmann::json options =
        args.contains("options") && args["options"].is_object() ? args["options"] : args;
    if (command == "open" || command == "save") {
      show_file_dialog(host, command == "save", options, respond);
      return true;
    }
    if (command == "message") {
      show_message(host, options, respond);
      return true;
    }
    return false;
  }

 private:
  static void show_file_dialog(Host& host, bool save, const nlohmann::json& options,
                               const Respond& respond) {
    // Saving names exactly one file, so "directory" and "multiple" are ignored for it.
    const bool directory = !save && options.value("directory", false);
    const bool multiple = !save && options.value("multiple", false);
    const auto action =
        save ? GTK_FILE_CHOOSER_ACTION_SAVE
             : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    const std::string title = text_option(options, "title");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), host.window(), action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    add_filters(chooser, options);
    const std::string default_path = text_option(options, "defaultPath");
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      // Only an absolute path says where to start: "/home/a/plan.pdf" opens /home/a with the name
      // plan.pdf, while "plan.pdf" fills in the name alone.
      if (!default_path.empty() && default_path.front() == '/') {
        gchar* folder = g_path_get_dirname(default_path.c_str());
        gtk_file_chooser_set_current_folder(chooser, folder);
        g_free(folder);
      }
      gchar* name = g_path_get_basename(default_path.empty() ? "untitled" : default_path.c_str());
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(name);
    } else if (!default_path.empty()) {
      // When opening, the default path is taken as the folder itself, not split into folder and
      // name.
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    }
    // Ownership leaves the unique_ptr here, and on_file_response takes it back.
    auto* pending =
        std::make_unique<PendingDialog>(PendingDialog{&host, respond, multiple}).release();
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  // Message, ask and confirm all arrive here; the answer is whether the user accepted.
  static void show_message(Host& host, const nlohmann::json& options, const Respond& respond) {
    const std::string kind = text_option(options, "kind");
    // Unknown or missing kinds fall back to an information box, and unknown button sets to a
    // single OK.
    const auto type = kind == "error"     ? GTK_MESSAGE_ERROR
                      : kind == "warning" ? GTK_MESSAGE_WARNING
                                          : GTK_MESSAGE_INFO;
    const std::string buttons = text_option(options, "buttons");
    const auto gtk_buttons = buttons == "OkCancel" ? GTK_BUTTONS_OK_CANCEL
                             : buttons == "YesNo"  ? GTK_BUTTONS_YES_NO
                                                   : GTK_BUTTONS_OK;
    // The text goes through "%s" because GTK treats this argument as a printf format; a message
    // such as "100% done" would otherwise be misread.
    GtkWidget* dialog = gtk_message_dialog_new(host.window(), GTK_DIALOG_MODAL, type, gtk_buttons,
                                               "%s", text_option(options, "message").c_str());
    const std::string title = text_option(options, "title");
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    auto* pending = std::make_unique<PendingDialog>(PendingDialog{&host, respond, false}).release();
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
    gtk_widget_show(dialog);
  }
};

}  // namespace

std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace norvane::shell
