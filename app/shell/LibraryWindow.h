#pragma once
// The Part Library window: the built-in and the user's parts as cards with their pictures, listed
// by group and search text. Picking a card closes the window and starts placing that part; the
// user's own parts can be removed from a card's menu.
#include <QDialog>

#include <memory>

#include "app/scripts/ScriptSheets.h"

class QLineEdit;
class QListView;
class QLabel;
class QVBoxLayout;

namespace Quarvel {

class Editor;
class LibraryThumbnails;
class PartListModel;

class LibraryWindow final : public QDialog {
    Q_OBJECT
public:
    LibraryWindow(std::shared_ptr<Editor> editor, LibraryThumbnails& thumbnails, QWidget* parent = nullptr);
    ~LibraryWindow() override;

    QLineEdit* search() const { return search_; }
    QListView* cards() const { return cards_; }
    const LibraryBrowser& browser() const { return browser_; }
    /// Closes the window, then places the part.
    void pick(const TolvaCore::LibraryPart& part);
    void remove(const TolvaCore::LibraryPart& part);
    void chooseGroup(std::optional<TolvaCore::LibraryPart::Group> group);

    static constexpr int windowWidth = 760, windowHeight = 580;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void showGroups();
    void showAppearance();

    std::shared_ptr<Editor> editor_;
    LibraryThumbnails& thumbnails_;
    LibraryBrowser browser_;
    QLabel* icon_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* cards_ = nullptr;
    QLabel* empty_ = nullptr;
    QVBoxLayout* groups_ = nullptr;
    PartListModel* model_ = nullptr;
};

} // namespace Quarvel
