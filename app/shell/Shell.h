#pragma once
// The program's windows, one per open project. A new window cascades from the last one shown; a
// project opened while the only window is an untouched untitled project takes that window's place,
// and one opened while a window shows it already brings that window forward.
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/ProjectWindow.h"

namespace Quarvel {

class Shell final : public QObject {
public:
    explicit Shell(ShellServices services) : services_(services) {}

    void newWindow();
    /// Opens the project at `path` in a window, or brings forward the window that shows it; false,
    /// with `failure` set, when it cannot be read.
    bool openPath(const QString& path, QString& failure);
    /// Opens the projects the program was started with, or an untitled one where none is named.
    /// Each that cannot be read is said on standard error and in one alert, over the first window
    /// or alone, waited on until closed. False when no window opened.
    bool openAtStart(const QStringList& paths);
    /// Asks for a project, a package or a project file, and opens it; a failure is shown in an alert.
    void openDialog();
    /// The open project windows, oldest first.
    QList<ProjectWindow*> windows() const;

    /// How far each new window is moved from the last one, in points.
    static constexpr int cascadeStep = 28;

private:
    void show(ProjectWindow* window, bool cascade = true);
    void openOrWarn(const QString& path);

    ShellServices services_;
    QList<QPointer<ProjectWindow>> windows_;
};

} // namespace Quarvel
