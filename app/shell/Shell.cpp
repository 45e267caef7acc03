#include "app/shell/Shell.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

#include "core/document/ProjectFile.h"

namespace Quarvel {

namespace {

constexpr auto packageSuffix = TolvaCore::ProjectFile::packageSuffix.data();

// The open dialog takes a package as one item: choosing the folder, by Open or by entering it,
// opens it. A plain project file is chosen as any file. The platform's own dialog cannot stop at
// a folder, so Qt's is used.
class OpenDialog final : public QFileDialog {
public:
    OpenDialog() {
        setWindowTitle(tr("Open Project"));
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setNameFilters({tr("Quarvel projects (*%1)").arg(packageSuffix), tr("All files (*)")});
        // The last folder visited may be a package opened before: start beside it.
        if (directory().dirName().endsWith(packageSuffix)) setDirectory(QFileInfo(directory().absolutePath()).path());
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) { choosePackage(folder); });
    }
    QString chosen;

    void accept() override {
        const QStringList selected = selectedFiles();
        if (selected.size() == 1 && choosePackage(selected.front())) return;
        QFileDialog::accept();
        if (result() == Accepted && !selectedFiles().isEmpty()) chosen = selectedFiles().front();
    }

private:
    bool choosePackage(const QString& path) {
        if (!path.endsWith(packageSuffix) || !QFileInfo(path).isDir()) return false;
        chosen = path;
        done(Accepted);
        return true;
    }
};

} // namespace

void Shell::newWindow() { show(new ProjectWindow(TolvaCore::Project{}, std::nullopt, services_)); }

bool Shell::openPath(const QString& path, QString& failure) {
    // A project has one window: opening it again brings that window forward.
    const QString source = ProjectWindow::projectSource(path);
    for (ProjectWindow* shown : windows())
        if (!source.isEmpty() && shown->shows(source)) {
            shown->bringForward();
            return true;
        }
    ProjectWindow* window = ProjectWindow::open(path, services_, failure);
    if (!window) return false;
    // An untouched untitled window is given up for the project, in its place.
    const QList<ProjectWindow*> open = windows();
    ProjectWindow* replaced = open.size() == 1 && open.front()->isUntouched() ? open.front() : nullptr;
    if (replaced) window->move(replaced->pos());
    show(window, replaced == nullptr);
    if (replaced) replaced->close();
    return true;
}

bool Shell::openAtStart(const QStringList& paths) {
    QStringList failures;
    for (const QString& path : paths) {
        QString failure;
        if (openPath(path, failure)) continue;
        // Among several, each sentence names the project it is about.
        if (paths.size() > 1 && !failure.contains(path)) failure = tr("“%1”: %2").arg(path, failure);
        std::fprintf(stderr, "Quarvel: %s\n", qUtf8Printable(failure));
        failures.append(failure);
    }
    if (paths.isEmpty()) newWindow();
    const QList<ProjectWindow*> open = windows();
    // A program started from a file manager has nobody reading standard error. Where no screen
    // shows windows (the offscreen platform) nobody could close the alert.
    if (!failures.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        QMessageBox::warning(open.isEmpty() ? nullptr : open.front(), tr("The project could not be opened"),
                             failures.join(QLatin1Char('\n')));
    return !open.isEmpty();
}

void Shell::openOrWarn(const QString& path) {
    QString failure;
    if (!openPath(path, failure))
        QMessageBox::warning(QApplication::activeWindow(), tr("The project could not be opened"), failure);
}

void Shell::openDialog() {
    OpenDialog dialog;
    if (dialog.exec() == QDialog::Accepted && !dialog.chosen.isEmpty()) openOrWarn(dialog.chosen);
}

QList<ProjectWindow*> Shell::windows() const {
    QList<ProjectWindow*> open;
    for (const QPointer<ProjectWindow>& window : windows_)
        if (window && window->isVisible()) open.append(window);
    return open;
}

void Shell::show(ProjectWindow* window, bool cascade) {
    const QList<ProjectWindow*> open = windows();
    if (cascade && !open.isEmpty()) {
        // Down and right of the last window; back to the corner of the screen once off it.
        const ProjectWindow* last = open.back();
        QRect placed = last->frameGeometry().translated(cascadeStep, cascadeStep);
        const QRect room = last->screen() ? last->screen()->availableGeometry() : QRect();
        if (!room.isEmpty() && !room.contains(placed) && last->frameGeometry().topLeft() != room.topLeft())
            placed.moveTopLeft(room.topLeft());
        window->move(placed.topLeft());
    }
    windows_.removeAll(nullptr);
    windows_.append(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &ProjectWindow::newWindowRequested, this, [this] { newWindow(); });
    connect(window, &ProjectWindow::openRequested, this, [this] { openDialog(); });
    connect(window, &ProjectWindow::openPathRequested, this, [this](const QString& p) { openOrWarn(p); });
    window->show();
}

} // namespace Quarvel
