/*
 * Shows the script panel: the list of values, the text with its colours, and a footer with the
 * status and the Run button. The editor's scriptDraft is the shared text: typing writes it, and a
 * watch on it brings changes made elsewhere back into the text box. ScriptPanel does the running,
 * saving and value changes, and this view reads its status and parameters again in refresh(). A
 * line or range to be shown waits in the panel's selection until showSelection() takes it.
 * Requests for the reference and for saving also arrive as editor values.
 */
#include "app/shell/ScriptPanelView.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QSignalBlocker>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/Editor.h"
#include "app/icons/Symbol.h"
#include "app/inspector/NumberField.h"
#include "app/scripts/ScriptEditor.h"
#include "app/panelviews/ScriptValuesView.h"
#include "app/commands/CommandHooks.h"
#include "app/shell/SaveFileDialog.h"
#include "core/script/ScriptSyntax.h"

namespace Quarvel {

namespace {

constexpr int headerInset = 10;
constexpr int groupInsetX = 12;
constexpr int groupInsetY = 8;
constexpr int textInset = 8;
constexpr int referenceWidth = 380;
constexpr int referenceHeight = 560;
constexpr int referenceInset = 16;
const QColor errorColour(0xD7, 0x3A, 0x31);
const QColor ranColour(0x2E, 0x9E, 0x4F);
/// Between the footer's icon and its sentence.
constexpr int statusIconGap = 6;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Colours the words of a script line as the tokenizer reads them: commands, numbers, texts and
// comments. A line the tokenizer refuses keeps its plain colour.
class ScriptHighlighter final : public QSyntaxHighlighter {
public:
    explicit ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        command_.setForeground(QColor(0x8E, 0x3F, 0xB8));
        command_.setFontWeight(QFont::DemiBold);
        number_.setForeground(QColor(0x1C, 0x6F, 0xC4));
        text_.setForeground(QColor(0xC4, 0x4E, 0x1C));
        comment_.setForeground(QColor(0x7A, 0x7A, 0x7A));
    }

protected:
    // Qt calls this for one text block at a time, which is one line here, so each line is
    // tokenized on its own. The tokens are matched against the UTF-8 text, and mark() turns the
    // byte positions into the positions Qt expects.
    void highlightBlock(const QString& line) override {
        const std::string utf8 = line.toStdString();
        std::vector<TolvaCore::Token> tokens;
        // Qt clears a block's formats before this call, so returning early is enough to leave the
        // line plain.
        try {
            tokens = TolvaCore::tokenize(utf8);
        } catch (const TolvaCore::ScriptError&) {
            return;
        }
        // Walks the line beside the tokens to find where each one stands.
        size_t at = 0;
        bool first = true;
        // Takes a byte range, end excluded, and converts it to UTF-16 units by measuring the
        // converted text. In a line of é, a space and 12, the number starts at byte 3, as é takes
        // two bytes, but at position 2 for setFormat().
        const auto mark = [&](size_t start, size_t end, const QTextCharFormat& format) {
            const int from = int(QString::fromStdString(utf8.substr(0, start)).size());
            const int length = int(QString::fromStdString(utf8.substr(start, end - start)).size());
            setFormat(from, length, format);
        };
        for (const TolvaCore::Token& token : tokens) {
            while (at < utf8.size() && (utf8[at] == ' ' || utf8[at] == '\t')) ++at;
            if (at >= utf8.size()) break;
            if (token.is<TolvaCore::Token::Word>()) {
                const std::string& word = token.get<TolvaCore::Token::Word>().text;
                // Later words are searched for too, although only the first token is coloured as a
                // command, as the walk has to move past them to place what follows.
                const size_t found = utf8.find(word, at);
                if (found == std::string::npos) break;
                if (first) mark(found, found + word.size(), command_);
                at = found + word.size();
            } else if (token.is<TolvaCore::Token::Text>()) {
                // Both quotes belong to the coloured part. For a text of two letters at the start
                // of a line, open is 0 and close is 3, so bytes 0 up to 4 are marked and the walk
                // goes on at 4. Without a closing quote the walk stops.
                const size_t open = utf8.find('"', at);
                const size_t close = open == std::string::npos ? open : utf8.find('"', open + 1);
                if (close == std::string::npos) break;
                mark(open, close + 1, text_);
                at = close + 1;
            } else if (token.is<TolvaCore::Token::Number>()) {
                // The token gives no length here, so the end is found by scanning. In 2.5e3
                // standing at byte 4, end moves from 4 to 9. The cast is needed because isdigit()
                // is undefined for negative values, which the bytes of non-ASCII characters can be
                // where char is signed.
                size_t end = at;
                while (end < utf8.size() && (std::isdigit(static_cast<unsigned char>(utf8[end])) || utf8[end] == '.' ||
                                             utf8[end] == 'e' || utf8[end] == 'E'))
                    ++end;
                mark(at, end, number_);
                at = end;
            } else if (token.is<TolvaCore::Token::Symbol>()) {
                // Symbols keep the plain colour and only move the walk on.
                at += token.get<TolvaCore::Token::Symbol>().text.size();
            }
            // Cleared after a token of any kind, so a word that follows a number or a symbol is
            // not coloured as a command.
            first = false;
        }
        // The search starts behind the last token matched, so a hash inside a quoted text already
        // passed does not start a comment. In "#1" # note the text ends at byte 4, and the hash
        // found is the one at byte 5.
        if (const size_t hash = utf8.find('#', at); hash != std::string::npos) mark(hash, utf8.size(), comment_);
    }

private:
    QTextCharFormat command_, number_, text_, comment_;
};

// A popup that says when it goes, by Escape or a click elsewhere.
class Popup final : public QFrame {
public:
    Popup(QWidget* parent, std::function<void()> hidden) : QFrame(parent, Qt::Popup), hidden_(std::move(hidden)) {}

protected:
    // Runs for any hiding of the popup, a call of hide() included, so the callback must bear being
    // told what its owner already knows.
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        hidden_();
    }

private:
    std::function<void()> hidden_;
};

// The command reference, shown below the panel's title while the editor asks for it.
QWidget* makeReference(QWidget* parent, std::function<void()> hidden) {
    // The whole content is built at once from the ScriptReference sections. The popup belongs to
    // the parent and is returned without being shown.
    auto* frame = new Popup(parent, std::move(hidden));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFixedSize(referenceWidth, referenceHeight);
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(referenceInset, referenceInset, referenceInset, referenceInset);
    column->setSpacing(14);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* intro = new QLabel(qt(std::string(ScriptReference::intro)), content);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(intro);
    for (const auto& section : ScriptReference::sections()) {
        auto* block = new QWidget(content);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        // The title goes between rich text tags, so it is escaped to keep characters such as < and
        // & from being read as markup.
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(qt(section.title).toHtmlEscaped()), block);
        lines->addWidget(title);
        for (const auto& entry : section.entries) {
            auto* syntax = new QLabel(qt(entry.syntax), block);
            syntax->setFont(mono);
            syntax->setTextInteractionFlags(Qt::TextSelectableByMouse);
            lines->addWidget(syntax);
            // An entry with an empty note shows its syntax line alone.
            if (entry.note.empty()) continue;
            auto* note = new QLabel(qt(entry.note), block);
            note->setWordWrap(true);
            note->setForegroundRole(QPalette::PlaceholderText);
            QFont small = note->font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            note->setFont(small);
            lines->addWidget(note);
        }
        column->addWidget(block);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return frame;
}

} // namespace

/// The footer's sentence beside its icon, wrapped to the footer's width rather than cut: a failed
/// save names the file and the reason. A button, as a click on a script error shows its line.
class ScriptStatusLine final : public QAbstractButton {
public:
    explicit ScriptStatusLine(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(statusIconGap);
        icon_ = new QLabel(this);
        sentence_ = new QLabel(this);
        sentence_->setTextFormat(Qt::PlainText);
        sentence_->setWordWrap(true);
        // Clicks and the pointer are the button's.
        for (QLabel* label : {icon_, sentence_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon_, 0, Qt::AlignTop);
        row->addWidget(sentence_, 1);
    }

    /// Shows `sentence`, also the button's text, in `colour`, with `icon` unless it is null.
    void showStatus(const QString& sentence, const QIcon& icon, const QColor& colour) {
        // The button's own text is not painted by this class; it keeps the sentence for
        // statusText() and for assistive tools, while the label shows it.
        setText(sentence);
        sentence_->setText(sentence);
        // The icon label is hidden without an icon, so the sentence moves to the left edge and an
        // earlier pixmap does not stay in view.
        icon_->setVisible(!icon.isNull());
        if (!icon.isNull()) icon_->setPixmap(icon.pixmap(iconSize()));
        // The labels draw in the button's text colour.
        QPalette palette = this->palette();
        palette.setColor(QPalette::ButtonText, colour);
        setPalette(palette);
    }

protected:
    // The child labels paint themselves, so only the focus frame is left to draw, for a button
    // reached by the keyboard.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }

private:
    QLabel* icon_ = nullptr;
    QLabel* sentence_ = nullptr;
};

// panel_ is built from the member editor_, as the parameter has been moved from by then; editor_
// must therefore be initialised first. The watches are set up after the widgets their callbacks
// use, and the calls at the end bring the view to the editor's current state.
ScriptPanelView::ScriptPanelView(std::shared_ptr<Editor> editor, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), panel_(std::make_unique<ScriptPanel>(*editor_)) {
    setObjectName(QStringLiteral("ScriptPanel"));
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(headerInset, headerInset, headerInset, headerInset);
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon("curlybraces").pixmap(18, 18));
    title_ = new QLabel(tr("<b>Script</b>"), this);
    header->addWidget(icon);
    header->addWidget(title_);
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CloseScript"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon("xmark"));
    close->setAccessibleName(tr("Close"));
    close->setToolTip(tr("Close the script"));
    connect(close, &QToolButton::clicked, this, [this] { commandHooks().closeScriptPanel(*editor_); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto* group = new QVBoxLayout;
    group->setContentsMargins(groupInsetX, groupInsetY, groupInsetX, groupInsetY);
    valuesToggle_ = new QToolButton(this);
    valuesToggle_->setText(tr("Values"));
    valuesToggle_->setCheckable(true);
    valuesToggle_->setChecked(true);
    valuesToggle_->setAutoRaise(true);
    valuesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    valuesToggle_->setArrowType(Qt::DownArrow);
    QFont bold = valuesToggle_->font();
    bold.setBold(true);
    valuesToggle_->setFont(bold);
    group->addWidget(valuesToggle_);
    valuesArea_ = new QScrollArea(this);
    valuesArea_->setObjectName(QStringLiteral("ScriptValues"));
    valuesArea_->setWidgetResizable(true);
    valuesArea_->setFrameShape(QFrame::NoFrame);
    valuesArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The values view changes nothing itself: edits go to the panel by the parameter's name.
    values_ = new ScriptValuesView([this](const std::string& n, double v) { panel_->setValue(n, v); },
                                   [this](const std::string& n, const std::string& t) { panel_->setText(n, t); },
                                   valuesArea_);
    values_->setContentsMargins(0, 6, 4, 0);
    valuesArea_->setWidget(values_);
    group->addWidget(valuesArea_);
    column->addLayout(group);
    valuesDivider_ = divider(this);
    column->addWidget(valuesDivider_);
    // showValues is written before refresh(), which reads it to decide whether the area is
    // visible.
    connect(valuesToggle_, &QToolButton::toggled, this, [this](bool open) {
        panel_->showValues = open;
        valuesToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        refresh();
    });

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("ScriptText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text_->setFont(mono);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFrameShape(QFrame::NoFrame);
    text_->document()->setDocumentMargin(textInset);
    // The document given to the highlighter becomes its parent and deletes it, so no pointer is
    // kept.
    new ScriptHighlighter(text_->document());
    text_->installEventFilter(this);
    // Writing the draft also sets off this view's own watch on it. showDraft() then finds the text
    // equal and leaves it alone, so typing does not loop or move the cursor.
    connect(text_, &QPlainTextEdit::textChanged, this,
            [this] { editor_->scriptDraft = text_->toPlainText().toStdString(); });
    column->addWidget(text_, 1);
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(headerInset, headerInset, headerInset, headerInset);
    footer->setSpacing(10);
    status_ = new ScriptStatusLine(this);
    status_->setObjectName(QStringLiteral("ScriptStatus"));
    // Only a script error has a line to go to. The status is tested as well as the error, as the
    // footer may by now be showing another message.
    connect(status_, &QAbstractButton::clicked, this, [this] {
        if (panel_->error() && panel_->status().kind == ScriptStatus::Kind::error) {
            panel_->showLine(panel_->error()->line);
            showSelection();
        }
    });
    footer->addWidget(status_, 1);
    run_ = new QPushButton(symbolIcon("play.fill"), tr("Run"), this);
    run_->setObjectName(QStringLiteral("RunScript"));
    run_->setDefault(true);
    run_->setToolTip(tr("Rebuild the part from this script (Ctrl+Return)"));
    connect(run_, &QPushButton::clicked, this, [this] { run(); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works while the focus is in this panel or one of its children, the script text
    // among them, and not from the rest of the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { run(); });
    footer->addWidget(run_);
    column->addLayout(footer);

    // Called by the panel after a run: a range it left in selection is shown first, then the
    // footer and values are brought up to date.
    panel_->ran = [this] {
        showSelection();
        refresh();
    };
    watch_.watch(editor_->scriptDraft, [this] {
        showDraft();
        refresh();
    });
    watch_.watch(editor_->scriptDraftRun, [this] { refresh(); });
    // An undo or redo of the run changes what the footer says.
    watch_.watch(editor_->project, [this] { refresh(); });
    watch_.watch(editor_->scriptReferenceShown, [this] { showReference(); });
    watch_.watch(editor_->scriptSaveRequested, [this] {
        // saveToFile() sets the request back to false, and that change is passed over here.
        if (!editor_->scriptSaveRequested.get()) return;
        // After the editor has finished announcing the request.
        QMetaObject::invokeMethod(
            this, [this] { saveToFile(); }, Qt::QueuedConnection);
    });
    showDraft();
    refresh();
    showReference();
}

// The callback captures this view and uses its widgets, so it is dropped before they are
// destroyed.
ScriptPanelView::~ScriptPanelView() {
    // The panel's draft watch goes before the panel.
    panel_->ran = nullptr;
}

QString ScriptPanelView::statusText() const { return status_->text(); }

// Suggests a file name taken from the draft, and lets the dialog keep the choice out of project
// packages. The panel does the writing, and refresh() then shows its status, a failed save
// included.
void ScriptPanelView::saveToFile() {
    const QString name = qt(defaultScriptFileName(editor_->scriptDraft.get())) + QStringLiteral(".qvscript");
    SaveFileDialog dialog(this, tr("Save Script"));
    dialog.setNameFilter(tr("Scripts (*.qvscript)"));
    dialog.selectFile(name);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Cleared before the early return, so a cancelled dialog also ends the request and the next
    // one counts as a change.
    editor_->scriptSaveRequested = false;
    if (!chosen) return;
    panel_->saveTo(std::filesystem::path(dialog.selectedFiles().front().toStdU16String()));
    refresh();
}

// A number field still being edited is finished first, so that a value just typed can reach the
// script. Where that edit cannot be finished, nothing is run. The Run button and Ctrl+Return both
// come here.
void ScriptPanelView::run() {
    if (NumberField::finishFocusedEdit(*window())) panel_->run();
}

bool ScriptPanelView::eventFilter(QObject* watched, QEvent* event) {
    // After a run the footer says Ctrl+Z undoes it, and after that undo that Ctrl+Shift+Z redoes
    // it, whether Run was clicked or Ctrl+Return pressed in the text: until the text changes, undo
    // and redo are the window's, not the typing's.
    if (watched == text_ && event->type() == QEvent::ShortcutOverride) {
        // Qt sends ShortcutOverride to the focused widget first, and accepting it claims the key
        // for that widget. The text box would accept undo and redo, so the event is ignored and
        // true returned to keep it from getting there; the key is then free for the window's
        // shortcut. With any other status the text box keeps its own undo.
        const auto* key = static_cast<QKeyEvent*>(event);
        const ScriptStatus::Kind kind = panel_->status().kind;
        if ((key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) &&
            (kind == ScriptStatus::Kind::ran || kind == ScriptStatus::Kind::undone)) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies the draft into the text box, but only where they differ, as setPlainText() also resets
// the cursor and the undo history.
void ScriptPanelView::showDraft() {
    const QString draft = qt(editor_->scriptDraft.get());
    if (text_->toPlainText() == draft) return;
    // Without the blocker, textChanged would write the draft again while its change is still being
    // handled. Only the text box is silenced; its document still signals, so the highlighter
    // colours the new text.
    const QSignalBlocker block(text_);
    const int position = text_->textCursor().position();
    text_->setPlainText(draft);
    QTextCursor cursor = text_->textCursor();
    // The old position is kept as far as the new text reaches: a cursor at 40 in a draft now 25
    // long goes to 25, as a position past the end would be refused.
    cursor.setPosition(std::min(position, int(draft.size())));
    text_->setTextCursor(cursor);
}

// Takes the range out of the panel, so it is applied once and a later call without a new one
// leaves the cursor alone. The start must not lie past the end of the draft, since substr() throws
// there.
void ScriptPanelView::showSelection() {
    const auto range = std::exchange(panel_->selection, std::nullopt);
    if (!range) return;
    const std::string& draft = editor_->scriptDraft.get();
    // The range counts UTF-8 bytes and the cursor UTF-16 units. In a draft of é, a line break and
    // box, the range from 3 with length 3 becomes start 2 and length 3, which selects box.
    const int start = int(qt(draft.substr(0, range->start)).size());
    const int length = int(qt(draft.substr(range->start, range->length)).size());
    QTextCursor cursor = text_->textCursor();
    cursor.setPosition(start);
    // The first call puts both ends of the cursor at the start, and the second moves one end and
    // leaves the anchor, which makes the selection.
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    text_->setTextCursor(cursor);
    text_->setFocus();
}

// Brings the values list and the footer in line with the panel; the script text is left to
// showDraft(). It can be called at any time, as it reads everything afresh and writes nothing to
// the editor itself.
void ScriptPanelView::refresh() {
    const auto parameters = panel_->parameters();
    // A script without parameters hides the whole group, its toggle and divider included. With
    // parameters, the toggle stays visible when the list is folded, so that it can be opened
    // again.
    const bool any = !parameters.empty();
    valuesToggle_->setVisible(any);
    valuesDivider_->setVisible(any);
    valuesArea_->setVisible(any && panel_->showValues);
    if (any) {
        values_->setParameters(parameters);
        const int content = values_->sizeHint().height() + values_->contentsMargins().top();
        // From valuesScrollFrom parameters on, the area has the full maximum height and scrolls. A
        // shorter list gets just the height of its content, still capped at the maximum, so the
        // script text gains the rest.
        valuesArea_->setFixedHeight(parameters.size() >= ScriptPanel::valuesScrollFrom
                                        ? ScriptPanel::valuesMaxHeight
                                        : std::min(content, ScriptPanel::valuesMaxHeight));
    }
    const ScriptStatus status = panel_->status();
    const QString text = qt(status.text);
    // The hint appears for script errors alone, matching what a click on the footer does; a failed
    // save has no line to show.
    status_->setToolTip(status.kind == ScriptStatus::Kind::error ? tr("Show the line") : QString());
    switch (status.kind) {
    case ScriptStatus::Kind::error:
    case ScriptStatus::Kind::saveFailed:
        status_->showStatus(text, symbolIcon("xmark.octagon.fill"), errorColour);
        break;
    case ScriptStatus::Kind::ran: status_->showStatus(text, symbolIcon("checkmark.circle.fill"), ranColour); break;
    // The remaining kinds, the undone run among them, are plain notes: no icon, in the muted
    // colour.
    default: status_->showStatus(text, {}, palette().color(QPalette::PlaceholderText));
    }
}

// Follows the editor's scriptReferenceShown in both directions. A click elsewhere hides the popup,
// whose callback sets the value to false; that leads back here, where hiding it again changes
// nothing. The popup is built at the first showing and kept for later ones.
void ScriptPanelView::showReference() {
    if (!editor_->scriptReferenceShown.get()) {
        if (reference_) reference_->hide();
        return;
    }
    if (!reference_) {
        // Closing the popup by a click elsewhere ends the editor's wish too.
        reference_ = makeReference(this, [this] { editor_->scriptReferenceShown = false; });
    }
    // A popup is a window of its own, so it is placed in screen coordinates, at the lower left
    // corner of the title. The place is worked out at each showing, as the window may have moved
    // since.
    reference_->move(title_->mapToGlobal(QPoint(0, title_->height())));
    reference_->show();
}

} // namespace Quarvel
