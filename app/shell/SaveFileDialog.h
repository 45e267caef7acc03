#pragma once
// The dialog every file the program saves is named in, Qt's own, to which a project package is one
// item as in the Open dialog: it never shows a package's inside, names its accept button Save over
// one, and takes no path inside one. A package chosen is refused here, as no export or script
// replaces a project; the Save Project dialog saves over it.
#include <QFileDialog>

namespace Quarvel {

class SaveFileDialog : public QFileDialog {
public:
    /// Starts in `folder` (Qt's last folder where empty), or beside the package it lies inside.
    SaveFileDialog(QWidget* parent, const QString& title, const QString& folder = {});

    void accept() override;

protected:
    /// A package chosen, by its name or a double click; the dialog stays beside it.
    virtual void choosePackage(const QString& package);
    /// A path chosen that is no package and lies inside none: Qt's dialog goes on with it.
    virtual void chooseOutside(const QString& path);
    /// Says that `path`, which lies inside `package`, is not saved there; the dialog stays open.
    virtual void refuseInside(const QString& path, const QString& package);

private:
    /// Where the dialog shows a package's inside, it goes to the folder holding the package.
    void leavePackages();
    /// The accept button says Save over a package, which Qt, seeing a folder, would name Open.
    void nameAcceptButton();
};

} // namespace Quarvel
