/*
 * Wraps Qt's file dialog so that project packages, which are folders on disk, behave as single
 * items. Folder changes lead to leavePackages(), which steps back out of a package, and selection
 * changes lead to nameAcceptButton(). accept() sorts the chosen path into one of three cases, each
 * a virtual method that a subclass can replace.
 */
#include "app/shell/SaveFileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "core/document/ProjectFile.h"

namespace Quarvel {

namespace {

namespace ProjectFile = TolvaCore::ProjectFile;

// Both conversions go through UTF-16, so names outside ASCII do not depend on the platform's
// narrow encoding.
std::filesystem::path pathOf(const QString& path) { return std::filesystem::path(path.toStdU16String()); }
QString textOf(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// The outermost package `path` lies inside, its links resolved; empty where it lies inside none.
QString packageHolding(const QString& path) {
    // The search starts at the parent, so a package does not count as lying inside itself. With P
    // a package, /a/P/x is searched from /a/P, but /a/P from /a.
    const auto package = ProjectFile::outermostPackage(pathOf(path).parent_path());
    return package ? textOf(*package) : QString();
}

} // namespace

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& title, const QString& folder)
    : QFileDialog(parent, title, folder) {
    // The platform's own dialog goes into a package as into any folder.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    // The folder may be a package, or the program started inside one.
    leavePackages();
    // Back, Forward and the folder list reach a package's inside too: the dialog leaves it at once,
    // once Qt has done changing folders.
    if (auto* folders = findChild<QFileSystemModel*>()) {
        connect(folders, &QFileSystemModel::rootPathChanged, this, &SaveFileDialog::leavePackages,
                Qt::QueuedConnection);
        connect(folders, &QFileSystemModel::directoryLoaded, this, &SaveFileDialog::nameAcceptButton,
                Qt::QueuedConnection);
    }
    // A package double-clicked is chosen, as its name typed would be.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        // The dialog has to be back in the holding folder before selectFile(), which is given a
        // bare name and looks for it in the current folder.
        if (!ProjectFile::isPackage(pathOf(folder))) return;
        leavePackages();
        selectFile(QFileInfo(folder).fileName());
        choosePackage(QDir::cleanPath(folder));
    });
    // These widgets are found by the object names Qt's own dialog gives them. Where one is not
    // found, its connection is left out and the dialog still works.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &SaveFileDialog::nameAcceptButton);
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")))
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &SaveFileDialog::nameAcceptButton);
}

void SaveFileDialog::leavePackages() {
    const std::filesystem::path at = pathOf(directory().absolutePath());
    const std::filesystem::path outside = ProjectFile::outsidePackages(at);
    // The folder is set only where it differs, as setting it changes the model's root path, which
    // queues this method again.
    if (outside != at.lexically_normal()) setDirectory(textOf(outside));
    nameAcceptButton();
}

// Changes the label only for a single selected package; otherwise the label stays as it is.
void SaveFileDialog::nameAcceptButton() {
    const QStringList selected = selectedFiles();
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    if (button && selected.size() == 1 && ProjectFile::isPackage(pathOf(selected.front())))
        button->setText(tr("&Save"));
}

// cleanPath() drops a trailing slash, which matters to packageHolding(): the parent of /a/P/ would
// be /a/P itself, and the package would seem to lie inside itself. The inside test comes before
// the package test, so a package nested in another is refused as well. None or several selected
// paths go straight to Qt.
void SaveFileDialog::accept() {
    const QStringList selected = selectedFiles();
    if (selected.size() != 1) return QFileDialog::accept();
    const QString typed = QDir::cleanPath(selected.front());
    if (const QString package = packageHolding(typed); !package.isEmpty()) return refuseInside(typed, package);
    if (ProjectFile::isPackage(pathOf(typed))) return choosePackage(typed);
    chooseOutside(typed);
}

void SaveFileDialog::choosePackage(const QString& package) {
    QMessageBox::warning(this, tr("The file could not be saved"),
                         tr("“%1” is a project package. Choose another name, or a folder outside it.")
                             .arg(QFileInfo(package).fileName()));
}

void SaveFileDialog::chooseOutside(const QString&) { QFileDialog::accept(); }

void SaveFileDialog::refuseInside(const QString& path, const QString& package) {
    QMessageBox::warning(this, tr("The file could not be saved"),
                         tr("“%1” lies inside the project package “%2”. A file cannot be saved inside a project "
                            "package; choose a folder outside it.")
                             .arg(QDir::toNativeSeparators(path), QFileInfo(package).fileName()));
}

} // namespace Quarvel
