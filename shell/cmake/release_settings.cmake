# A shipped desktop program must reach its updates: without an HTTPS web origin and the
# update public key its updater is dead, so a release configuration refuses to go on.
# Also runs as a script: cmake -DWEB_ORIGIN=... -DUPDATE_PUBLIC_KEY=... -P release_settings.cmake
function(norvane_check_release_settings web_origin update_public_key)
  set(problems "")
  if(NOT web_origin MATCHES "^https://[^/]")
    string(APPEND problems "\n  - the web origin must be HTTPS, not '${web_origin}' (webOrigin)")
  endif()
  if(update_public_key STREQUAL "")
    string(APPEND problems "\n  - the update public key is empty (updatePublicKey)")
  endif()
  if(problems)
    message(FATAL_ERROR "A release build of the desktop shell cannot check for updates:${problems}\n"
                        "Set them in the client settings file (NORVANE_CLIENT_SETTINGS), or configure "
                        "without NORVANE_SHELL_RELEASE for a development build.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  norvane_check_release_settings("${WEB_ORIGIN}" "${UPDATE_PUBLIC_KEY}")
endif()
