#pragma once
// The program's start before its first window, shared by the program and the window sessions that
// drive it: the OpenGL surface every view asks for, the application with its names, and the
// commands' hooks.
#include <QApplication>

#include <chrono>
#include <memory>

namespace Quarvel {

/// The application on the display DISPLAY names, waited for up to `patience` while it refuses
/// connections (a virtual display does as it resets). Where no platform can start, the process
/// ends with a sentence and status 1, not Qt's abort. `argc` and `argv` must outlive it.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv, std::chrono::milliseconds patience);

/// Sets the default surface, makes the application and installs the hooks. `argc` and `argv` must
/// outlive the application.
std::unique_ptr<QApplication> startProgram(int& argc, char** argv);

} // namespace Quarvel
