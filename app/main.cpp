/*
 * Starts the program by handing the command line to the application object.
 */
#include "ui/application/application.h"

int main(int argc, char** argv) { return fw::Application::instance()->Run(argc, argv); }
