/*
 * Reads the command line, runs init, serve or operator grant, and turns the outcome into an exit
 * code.
 */
#include <iostream>
#include <string>

#include "app/program.hpp"
#ifdef NORVANE_WITH_AX
#include "ax/ocr.hpp"
#endif

static int usage() {
  std::cerr << "usage: norvane-server init --data DIR\n"
               "       norvane-server serve --data DIR\n"
               "       norvane-server operator grant EMAIL --data DIR\n";
  return 2;
}

int main(int argc, char** argv) {
  try {
    // operator grant is the one six-argument form, so it is matched before the check for exactly
    // four; argv[5] is the directory and argv[3] the email.
    if (argc == 6 && std::string(argv[1]) == "operator" && std::string(argv[2]) == "grant" &&
        std::string(argv[4]) == "--data")
      return norvane::server::run_operator_grant(argv[5], argv[3]);
    if (argc != 4 || std::string(argv[2]) != "--data") return usage();
    std::string command = argv[1];
    if (command == "init") return norvane::server::run_init(argv[3]);
    if (command == "serve") {
#ifdef NORVANE_WITH_AX
      norvane::server::ax::restart_with_one_ocr_thread(argv);
#endif
      return norvane::server::run_serve(argv[3]);
    }
  } catch (const std::exception& e) {
    std::cerr << "norvane-server: " << e.what() << '\n';
    return 1;
  }
  // An unknown command with a well-formed --data ends up here.
  return usage();
}
