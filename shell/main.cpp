/*
 * Program entry: whatever appMain returns becomes the process's exit status.
 */
#include "app/run.hpp"

int main() { return norvane::shell::appMain(); }
