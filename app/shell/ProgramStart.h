#pragma once
// The program's start before its first window, shared by the program and the window sessions that
// drive it: the OpenGL surface every view asks for, the application with its names, and the
// commands' hooks.
#include <QApplication>

#include <memory>

namespace Quarvel {

/// Sets the default surface, makes the application and installs the hooks. `argc` and `argv` must
/// outlive the application.
std::unique_ptr<QApplication> startProgram(int& argc, char** argv);

} // namespace Quarvel
