// The program: one window per open project, projects named on the command line opened at start.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSurfaceFormat>

#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"

namespace {

using namespace Quarvel;

class Shell : public QObject {
public:
    Shell() : services_{settings_} {}

    void newWindow() { show(new ProjectWindow(TolvaCore::Project{}, std::nullopt, services_)); }
    void openPath(const QString& path) {
        QString failure;
        if (ProjectWindow* window = ProjectWindow::open(path, services_, failure))
            show(window);
        else
            QMessageBox::warning(nullptr, QObject::tr("The project could not be opened"), failure);
    }
    void openDialog() {
        const QString path = QFileDialog::getOpenFileName(nullptr, QObject::tr("Open Project"), QString(),
                                                          QObject::tr("Quarvel projects (project.json)"));
        if (!path.isEmpty()) openPath(path);
    }

private:
    void show(ProjectWindow* window) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &ProjectWindow::newWindowRequested, this, [this] { newWindow(); });
        connect(window, &ProjectWindow::openRequested, this, [this] { openDialog(); });
        connect(window, &ProjectWindow::openPathRequested, this, [this](const QString& p) { openPath(p); });
        window->show();
    }

    QtSettings settings_;
    ShellServices services_;
};

} // namespace

int main(int argc, char** argv) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(4);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QApplication::setDesktopFileName(QStringLiteral("quarvel"));

    Shell shell;
    const QStringList paths = QApplication::arguments().mid(1);
    for (const QString& path : paths) shell.openPath(path);
    if (paths.isEmpty()) shell.newWindow();
    return QApplication::exec();
}
