#include <iostream>
#include <string>

#include "app/program.hpp"

static int usage() {
  std::cerr << "usage: norvane-server init --data DIR\n"
               "       norvane-server serve --data DIR\n";
  return 2;
}

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "--data") return usage();
  std::string command = argv[1];
  try {
    if (command == "init") return norvane::server::run_init(argv[3]);
    if (command == "serve") return norvane::server::run_serve(argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "norvane-server: " << e.what() << '\n';
    return 1;
  }
  return usage();
}
