// The korvel executable: the driver under its start-up handler.
#include "src/main.hpp"

int main(int argc, char** argv) { return Main::start(argc, argv); }
