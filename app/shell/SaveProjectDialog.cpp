/*
 * Turns the name typed or clicked into a package path and settles whether it may be written. New
 * names pass through chooseOutside(), which adds the suffix, and then meet existing packages in
 * choosePackage(), which checks for another window and asks before replacing. The dialog writes
 * nothing itself: the caller reads chosen() after acceptance, or refusedFor() after a rejection.
 */
#include "app/shell/SaveProjectDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "app/shell/Questions.h"
#include "core/document/ProjectFile.h"

namespace Quarvel {

namespace {

constexpr auto packageSuffix = TolvaCore::ProjectFile::packageSuffix.data();

} // namespace

SaveProjectDialog::SaveProjectDialog(QWidget* parent, const QString& name,
                                     std::function<QWidget*(const QString& package)> windowShowing)
    : SaveFileDialog(parent, tr("Save Project"), QDir::currentPath()), windowShowing_(std::move(windowShowing)) {
    setNameFilter(tr("Quarvel projects (*%1)").arg(packageSuffix));
    selectFile(name + packageSuffix);
}

void SaveProjectDialog::chooseOutside(const QString& path) {
    // Any other folder is gone into, as in every save dialog.
    if (QFileInfo(path).isDir()) return SaveFileDialog::chooseOutside(path);
    // The suffix is added only where it is missing, so a name typed with it does not get it twice.
    const QString package = path.endsWith(packageSuffix) ? path : path + packageSuffix;
    // A name with nothing before the suffix, or any name starting with a dot, would hide the package.
    if (const QString name = QFileInfo(package).fileName(); name.startsWith(QLatin1Char('.'))) {
        QMessageBox::warning(this, tr("The project could not be saved"),
                             tr("“%1” would be a hidden package, which the Open dialog does not list. Type a name "
                                "that does not start with a dot.")
                                 .arg(name));
        return;
    }
    choosePackage(package);
}

void SaveProjectDialog::refuseInside(const QString& path, const QString& package) {
    QMessageBox::warning(this, tr("The project could not be saved"),
                         tr("“%1” lies inside the project package “%2”. A project cannot be saved inside another; "
                            "choose a folder outside it.")
                             .arg(QDir::toNativeSeparators(path), QFileInfo(package).fileName()));
}

void SaveProjectDialog::choosePackage(const QString& package) {
    const QFileInfo info(package);
    // exists() follows links and is false for a broken one, so isSymLink() makes such a link count
    // as something to be replaced too.
    if (info.exists() || info.isSymLink()) {
        // A project has one window: another window's package is not replaced under it.
        if (QWidget* other = windowShowing_(package)) {
            QMessageBox::warning(this, tr("The project could not be saved"),
                                 tr("The project “%1” is open in another window. Save this project under another "
                                    "name, or close that window first.")
                                     .arg(info.completeBaseName()));
            // Set before reject(), so the caller can tell this refusal from a plain cancel. Here
            // the dialog closes, whereas a declined replacement below leaves it open for another
            // name.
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
    // The path is stored before the dialog ends, for the caller to read. done() is called directly
    // because accept() would lead back into this method.
    chosen_ = package;
    done(QDialog::Accepted);
}

} // namespace Quarvel
