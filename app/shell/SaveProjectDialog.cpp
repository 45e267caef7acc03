#include "app/shell/SaveProjectDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

#include "app/shell/Questions.h"
#include "core/document/ProjectFile.h"

namespace Quarvel {

namespace {

namespace ProjectFile = TolvaCore::ProjectFile;
constexpr auto packageSuffix = ProjectFile::packageSuffix.data();

std::filesystem::path pathOf(const QString& path) { return std::filesystem::path(path.toStdU16String()); }
QString textOf(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// The outermost package `path` lies inside, which a save of that project would replace whole;
// empty where it lies inside none.
QString packageHolding(const QString& path) {
    const std::filesystem::path folder = pathOf(path).parent_path().lexically_normal();
    const std::filesystem::path outside = ProjectFile::outsidePackages(folder);
    if (outside == folder) return {};
    return textOf(outside / *folder.lexically_relative(outside).begin());
}

} // namespace

SaveProjectDialog::SaveProjectDialog(QWidget* parent, const QString& name,
                                     std::function<QWidget*(const QString& package)> windowShowing)
    : QFileDialog(parent, tr("Save Project"), QDir::currentPath()), windowShowing_(std::move(windowShowing)) {
    // The platform's own dialog goes into a package as into any folder.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setNameFilter(tr("Quarvel projects (*%1)").arg(packageSuffix));
    // The program may have been started inside a package.
    leavePackages();
    selectFile(name + packageSuffix);
    // Back, Forward and the folder list reach a package's inside too: the dialog leaves it at once,
    // once Qt has done changing folders.
    if (auto* folders = findChild<QFileSystemModel*>()) {
        connect(folders, &QFileSystemModel::rootPathChanged, this, &SaveProjectDialog::leavePackages,
                Qt::QueuedConnection);
        connect(folders, &QFileSystemModel::directoryLoaded, this, &SaveProjectDialog::nameAcceptButton,
                Qt::QueuedConnection);
    }
    // A package double-clicked is chosen, as its name typed would be.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        if (!ProjectFile::isPackage(pathOf(folder))) return;
        leavePackages();
        selectFile(QFileInfo(folder).fileName());
        choose(QDir::cleanPath(folder));
    });
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &SaveProjectDialog::nameAcceptButton);
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")))
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &SaveProjectDialog::nameAcceptButton);
}

void SaveProjectDialog::leavePackages() {
    const std::filesystem::path at = pathOf(directory().absolutePath()).lexically_normal();
    const std::filesystem::path outside = ProjectFile::outsidePackages(at);
    if (outside != at) setDirectory(textOf(outside));
    nameAcceptButton();
}

void SaveProjectDialog::nameAcceptButton() {
    const QStringList selected = selectedFiles();
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    if (button && selected.size() == 1 && ProjectFile::isPackage(pathOf(selected.front())))
        button->setText(tr("&Save"));
}

void SaveProjectDialog::accept() {
    const QStringList selected = selectedFiles();
    if (selected.size() != 1) return QFileDialog::accept();
    const QString typed = QDir::cleanPath(selected.front());
    if (const QString package = packageHolding(typed); !package.isEmpty()) {
        QMessageBox::warning(this, tr("The project could not be saved"),
                             tr("“%1” lies inside the project package “%2”. A project cannot be saved inside "
                                "another; choose a folder outside it.")
                                 .arg(QDir::toNativeSeparators(typed), QFileInfo(package).fileName()));
        return;
    }
    // Any other folder is gone into, as in every save dialog.
    if (QFileInfo(typed).isDir() && !ProjectFile::isPackage(pathOf(typed))) return QFileDialog::accept();
    choose(typed.endsWith(packageSuffix) ? typed : typed + packageSuffix);
}

void SaveProjectDialog::choose(const QString& package) {
    const QFileInfo info(package);
    if (info.exists() || info.isSymLink()) {
        // A project has one window: another window's package is not replaced under it.
        if (QWidget* other = windowShowing_(package)) {
            QMessageBox::warning(this, tr("The project could not be saved"),
                                 tr("The project “%1” is open in another window. Save this project under another "
                                    "name, or close that window first.")
                                     .arg(info.completeBaseName()));
            refusedFor_ = other;
            return reject();
        }
        if (!confirmedBeforeLoss(this, tr("Replace the project?"),
                                 tr("“%1” already exists in “%2”. Do you want to replace it? Everything it holds "
                                    "will be lost.")
                                     .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())),
                                 tr("Replace")))
            return;
    }
    chosen_ = package;
    done(QDialog::Accepted);
}

} // namespace Quarvel
