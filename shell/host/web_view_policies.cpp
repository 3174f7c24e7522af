// What users expect of a desktop window around a web page: downloads land where a save
// dialog says, new windows open in the system browser, and a dropped file does not replace
// the application.

#include <cstring>

#include "host/shell_host.hpp"

namespace norvane::shell {
namespace {

bool has_scheme(const char* uri, const char* scheme) {
  const size_t length = std::strlen(scheme);
  return uri != nullptr && g_ascii_strncasecmp(uri, scheme, length) == 0 && uri[length] == ':';
}

void open_in_system_browser(const char* uri) {
  // Only web and mail addresses are handed to the system; any other scheme is dropped without a
  // message.
  if (!has_scheme(uri, "https") && !has_scheme(uri, "http") && !has_scheme(uri, "mailto")) return;
  // An argument vector, never a shell command line: the address cannot become a command.
  const gchar* argv[] = {"xdg-open", uri, nullptr};
  // No error is asked for, so if xdg-open cannot be started the link simply does not open. GLib
  // collects the child process itself, as no flag tells it otherwise.
  g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                nullptr, nullptr);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  open_in_system_browser(webkit_uri_request_get_uri(request));
  // Null tells WebKit that no new view was made, so the page gets no window of its own.
  return nullptr;
}

// Returning TRUE means that the decision has been made here, while FALSE leaves it to WebKit's
// default. New-window decisions match neither branch and take the default.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (has_scheme(uri, "file")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Content that the view cannot display becomes a download, which then passes through
    // on_download_started and the save dialog.
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void on_destination_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  // Any response other than accept leaves the address null, so cancelling or dismissing the dialog
  // cancels the download below.
  gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))
                                               : nullptr;
  if (uri != nullptr) {
    webkit_download_set_allow_overwrite(download, TRUE);  // the dialog already asked
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(download);
  }
  // Releases the reference taken in on_decide_destination, and then the dialog, which no parent
  // container owns. Both paths above must reach these lines.
  g_object_unref(download);
  g_object_unref(dialog);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto* host = static_cast<Host*>(data);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      nullptr, host->window(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog),
                                    suggested_name != nullptr ? suggested_name : "download");
  // The dialog is answered after this handler has returned, so the download has to be kept alive
  // until on_destination_chosen runs.
  g_object_ref(download);
  g_signal_connect(dialog, "response", G_CALLBACK(on_destination_chosen), download);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  // TRUE tells WebKit that the destination is handled here, although it is only set once the user
  // has chosen.
  return TRUE;
}

// Each download emits its own destination signal, so the handler is connected anew for every one
// that starts.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer host) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), host);
}

}  // namespace

// Downloads are announced by the context and not by the view, so this covers all views that share
// the context. The host is passed as a plain pointer and must outlive these connections.
void install_web_view_policies(Host& host, WebKitWebContext* context, WebKitWebView* view) {
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &host);
}

}  // namespace norvane::shell
