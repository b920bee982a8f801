/*
 * A modal dialog that shows the text read from an uploaded page and lets the user confirm its
 * date, amount, provider and description before saving. The plain constructor builds a coloured
 * header, a scrolling body of labelled fields and a footer. The kind-aware constructor adds a
 * bill/EOB segmented choice, and each switch of kind refills from that kind's reading only the
 * fields the user has not touched, which the edited flags and m_dateChosen track. Save may first
 * ask, through a non-blocking message box, whether to go on with fields missing, then stores the
 * answer and accepts. The static ask and askDocument coroutines open the dialog, await its end and
 * hand back the answer, or nullopt if the dialog is gone.
 */
#include "ui/intake/confirm_extraction_dialog.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/parsing/confirm_extraction_rules.h"
#include "services/parsing/document_kind_service.h"
#include "services/parsing/eob_field_extractor.h"
#include "services/parsing/total_suggester.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/dialog_waiter.h"
#include "ui/intake/date_picker_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Renders the glyph at the parent's device pixel ratio so it stays sharp on dense screens, and
// fixes the label at the logical size so layouts never stretch it; parent is dereferenced and must
// not be null.
QLabel *iconLabel(AppIcons::Glyph glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(glyph, colour, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// Bold body text set straight on the font rather than through a typography role.
QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = AppFonts::font(AppTypography::body);
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

ConfirmExtractionDialog::ConfirmExtractionDialog(
    const QString &ocrText, const ParsedFields &initialFields, const QDateTime &now, QWidget *parent)
    : QDialog(parent), m_ocrText(ocrText), m_initial(initialFields), m_now(now)
{
    setObjectName(QStringLiteral("confirmExtractionDialog"));
    setWindowTitle(QStringLiteral("I found this text in your PDF or Image"));
    setAccessibleName(QStringLiteral("I found this text in your PDF or Image"));
    setModal(true);
    setMaximumSize(900, 750);
    // At most the window's height when shown (DialogBackdrop); the body scrolls inside.
    resize(720, 680);
    // The first date comes from the parsed fields and now, by the shared rules; showKind
    // recomputes it the same way for another reading until the user picks a date.
    m_selectedDate = ConfirmExtractionRules::initialDate(initialFields, now);

    const bool dark = AppTheme::isDark();
    const QColor primary = AppTheme::colour(AppTheme::current().colorScheme.primary);
    // Text and icons on the primary-coloured header: navy in the dark theme, white in the light
    // one.
    const QColor onPrimary = dark ? QColor(AppPalette::navy) : QColor(Qt::white);
    const QColor accent = AppTheme::brand(dark);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header band.
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("confirmHeader"));
    // Scoped by object name, so these colours reach only the header and its labels, not the body
    // below.
    header->setStyleSheet(QStringLiteral("#confirmHeader{background:%1;} #confirmHeader QLabel{color:%2;}")
                              .arg(primary.name(), onPrimary.name()));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 12, 16);
    headerRow->setSpacing(12);
    headerRow->addWidget(iconLabel(AppIcons::description, onPrimary, 28, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(boldLabel(QStringLiteral("I found this text in your PDF or Image"), header));
    titles->addWidget(new QLabel(QStringLiteral("Can you help me identify the key info?"), header));
    headerRow->addLayout(titles, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("confirmClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(AppIcons::close, onPrimary, 22));
    close->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;padding:4px;}"));
    // The header's close button takes the same path as Cancel, so any stored answer is cleared.
    connect(close, &QToolButton::clicked, this, &ConfirmExtractionDialog::_handleCancel);
    headerRow->addWidget(close);
    outer->addWidget(header);

    // Body.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget adopts it further down. The fields are parented to it so
    // that _buildFieldRow places each row inside the body.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto *previewTitle = new QHBoxLayout;
    previewTitle->addWidget(iconLabel(AppIcons::visibility, accent, 20, body));
    previewTitle->addWidget(boldLabel(QStringLiteral("OCR Text Preview"), body), 1);
    column->addLayout(previewTitle);
    auto *ocr = new QPlainTextEdit(body);
    ocr->setObjectName(QStringLiteral("confirmOcrText"));
    ocr->setAccessibleName(QStringLiteral("OCR Text Preview"));
    ocr->setReadOnly(true);
    // An unreadable page shows the rules' notice, an empty result a placeholder, and otherwise the
    // raw text.
    ocr->setPlainText(initialFields.isNotRead() ? ConfirmExtractionRules::notReadText()
            : ocrText.isEmpty()                 ? QStringLiteral("No text extracted")
                                                : ocrText);
    ocr->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ocr->setFixedHeight(180);
    // Tab leaves the read-only preview instead of being taken as a tab character.
    ocr->setTabChangesFocus(true);
    column->addWidget(ocr);
    column->addWidget(boldLabel(QStringLiteral("Key Information"), body));
    // Stays empty for the plain constructor; buildKindChoice fills it with the kind choice and the
    // EOB details row, above the date.
    m_aboveFields = new QVBoxLayout;
    m_aboveFields->setSpacing(8);
    column->addLayout(m_aboveFields);

    m_dateController = new QLineEdit(body);
    m_dateController->setObjectName(QStringLiteral("confirmDate"));
    m_dateController->setAccessibleName(QStringLiteral("Date"));
    // The date is never typed: it changes only through the picker, reached from the two icons or,
    // through eventFilter, by a click or a key.
    m_dateController->setReadOnly(true);
    m_dateController->setText(ConfirmExtractionRules::formatDate(m_selectedDate.date()));
    // The two icons open the picker too, and say so to a screen reader.
    for (const auto &[glyph, position] : {std::pair {AppIcons::calendarToday, QLineEdit::LeadingPosition},
             std::pair {AppIcons::arrowDropDown, QLineEdit::TrailingPosition}}) {
        QAction *pick = m_dateController->addAction(AppIcons::icon(glyph, accent, 18), position);
        pick->setText(QStringLiteral("Select date"));
        pick->setToolTip(QStringLiteral("Select date"));
        connect(pick, &QAction::triggered, this, &ConfirmExtractionDialog::_selectDate);
    }
    m_dateController->setCursor(Qt::PointingHandCursor);
    m_dateController->installEventFilter(this);
    column->addWidget(_buildFieldRow(AppIcons::calendarToday, QStringLiteral("Date"), m_dateController));

    m_amountController = new QLineEdit(body);
    m_amountController->setObjectName(QStringLiteral("confirmAmount"));
    m_amountController->setAccessibleName(QStringLiteral("Amount"));
    m_amountController->setPlaceholderText(QStringLiteral("0.00"));
    m_amountController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountController->setText(ConfirmExtractionRules::amountText(initialFields.amountCents()));
    // textChanged fires on every change, programmatic ones included, so the filter sees all text;
    // textEdited fires only for user typing, so fills from showKind or the suggestion button never
    // set m_amountEdited.
    connect(m_amountController, &QLineEdit::textChanged, this, &ConfirmExtractionDialog::onAmountEdited);
    connect(m_amountController, &QLineEdit::textEdited, this, [this] { m_amountEdited = true; });
    auto *amountBox = new QWidget(body);
    auto *amountRow = new QHBoxLayout(amountBox);
    amountRow->setContentsMargins(0, 0, 0, 0);
    amountRow->setSpacing(4);
    amountRow->addWidget(new QLabel(QStringLiteral("$ "), amountBox));
    amountRow->addWidget(m_amountController, 1);
    // Null when no total is found or it equals the amount already read, so the button is added
    // only when there is one.
    m_useSuggestedTotal = buildSuggestedTotal(ocrText, amountBox);
    if (m_useSuggestedTotal)
        amountRow->addWidget(m_useSuggestedTotal);
    QWidget *amountFieldRow = _buildFieldRow(AppIcons::attachMoney, QStringLiteral("Amount"), amountBox);
    // Kept so showKind can rename the amount row for each kind; the object name is the one
    // _buildFieldRow gives every label.
    m_amountLabel = amountFieldRow->findChild<QLabel *>(QStringLiteral("confirmFieldLabel"));
    column->addWidget(amountFieldRow);

    m_providerController = new QLineEdit(body);
    m_providerController->setObjectName(QStringLiteral("confirmProvider"));
    m_providerController->setAccessibleName(QStringLiteral("Provider / Facility"));
    m_providerController->setPlaceholderText(QStringLiteral("e.g., City Hospital, Dr. Smith"));
    m_providerController->setText(initialFields.provider().value_or(QString()));
    connect(m_providerController, &QLineEdit::textEdited, this, [this] { m_providerEdited = true; });
    column->addWidget(
        _buildFieldRow(AppIcons::localHospital, QStringLiteral("Provider / Facility"), m_providerController));

    m_descriptionController = new QPlainTextEdit(body);
    m_descriptionController->setObjectName(QStringLiteral("confirmDescription"));
    m_descriptionController->setAccessibleName(QStringLiteral("What was it for"));
    m_descriptionController->setPlaceholderText(QStringLiteral("e.g., Knee surgery"));
    m_descriptionController->setPlainText(initialFields.description().value_or(QString()));
    // QPlainTextEdit has no user-only edit signal, so this also fires for setPlainText; m_filling,
    // set while showKind fills the fields, keeps those fills from counting as user edits.
    connect(m_descriptionController, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_descriptionEdited = true;
    });
    m_descriptionController->setTabChangesFocus(true);
    // Room for two lines plus 18 px of frame and padding; with a 16 px line spacing that is 50 px.
    m_descriptionController->setFixedHeight(m_descriptionController->fontMetrics().lineSpacing() * 2 + 18);
    column->addWidget(
        _buildFieldRow(AppIcons::description, QStringLiteral("What was it for"), m_descriptionController));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Footer.
    auto *footer = new QFrame(this);
    footer->setProperty("role", QStringLiteral("surface"));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 12, 20, 12);
    footerRow->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // Neither footer button becomes the default on focus, so Return in a field presses neither of
    // them.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ConfirmExtractionDialog::_handleCancel);
    footerRow->addWidget(cancel);
    auto *save
        = new QPushButton(AppIcons::icon(AppIcons::save, Qt::white, 18), QStringLiteral("Save this bill"), footer);
    save->setObjectName(QStringLiteral("confirmSave"));
    save->setProperty("variant", QStringLiteral("filled"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ConfirmExtractionDialog::_handleSave);
    m_saveButton = save;
    footerRow->addWidget(save);
    outer->addWidget(footer);

    // One chain from the close button to Save; when the suggestion button exists it is spliced in
    // between amount and provider.
    setTabOrder(close, ocr);
    setTabOrder(ocr, m_dateController);
    setTabOrder(m_dateController, m_amountController);
    setTabOrder(m_amountController, m_providerController);
    setTabOrder(m_providerController, m_descriptionController);
    setTabOrder(m_descriptionController, cancel);
    setTabOrder(cancel, save);
    if (m_useSuggestedTotal) {
        setTabOrder(m_amountController, m_useSuggestedTotal);
        setTabOrder(m_useSuggestedTotal, m_providerController);
    }
    m_amountController->setFocus();
    DialogBackdrop::attach(this);
}

// Delegates the whole build, then turns on the kind choice. m_recognised makes reading() return
// the initial fields for this kind, so showKind's first fill changes no value.
ConfirmExtractionDialog::ConfirmExtractionDialog(const QString &ocrText, const ParsedFields &initialFields,
    DocumentKind recognisedKind, const QDateTime &now, QWidget *parent)
    : ConfirmExtractionDialog(ocrText, initialFields, now, parent)
{
    m_hasKindChoice = true;
    m_recognised = recognisedKind;
    m_kind = recognisedKind;
    buildKindChoice();
    showKind(recognisedKind);
}

void ConfirmExtractionDialog::buildKindChoice()
{
    // The delegated constructor keeps no pointer to the body, so it is found as the date field's
    // parent.
    auto *body = m_dateController->parentWidget();
    const bool dark = AppTheme::isDark();
    const QColor primary = AppTheme::colour(AppTheme::current().colorScheme.primary);
    const QColor onPrimary = dark ? QColor(AppPalette::navy) : QColor(Qt::white);
    const QColor line = AppTheme::faded(dark);
    // Seen on the chosen (filled) segment as well as on the other one.
    const QColor focus = dark ? QColor(Qt::white) : QColor(0x1E, 0x88, 0xE5);

    // A segmented control made of radio buttons: one Tab stop, arrows move between the two,
    // Space chooses, and a screen reader hears two radio buttons of one group.
    auto *segments = new QWidget(body);
    segments->setObjectName(QStringLiteral("confirmKindChoice"));
    segments->setAccessibleName(ConfirmExtractionRules::kindChoiceLabel());
    // Hidden indicators turn the radio buttons into segments. Focus trades 1 px of padding for the
    // extra 1 px of border (1 + 6/14 becomes 2 + 5/13), so a focused segment keeps its size.
    segments->setStyleSheet(QStringLiteral(
        "#confirmKindChoice QRadioButton{border:1px solid %1;padding:6px 14px;}"
        "#confirmKindChoice QRadioButton{spacing:0;}"
        "#confirmKindChoice "
        "QRadioButton::indicator{width:0px;height:0px;border:none;image:none;background:transparent;}"
        "#confirmKindChoice QRadioButton:checked{background:%2;color:%3;border-color:%2;}"
        "#confirmKindChoice QRadioButton:focus{border:2px solid %4;padding:5px 13px;text-decoration:underline;}"
        "#confirmKindChoice QRadioButton#confirmKindBill{border-top-left-radius:8px;border-bottom-left-radius:8px;}"
        "#confirmKindChoice QRadioButton#confirmKindEob{border-top-right-radius:8px;border-bottom-right-radius:8px;}")
                                .arg(line.name(), primary.name(), onPrimary.name(), focus.name()));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // Exclusive, so checking one option unchecks the other. Each button's id is its DocumentKind
    // cast to int, so idToggled maps back to a kind.
    m_kindGroup = new QButtonGroup(this);
    m_kindGroup->setExclusive(true);
    const auto option = [&](DocumentKind kind, const QString &name) {
        auto *button = new QRadioButton(ConfirmExtractionRules::kindOptionText(kind), segments);
        button->setObjectName(name);
        button->setAccessibleName(ConfirmExtractionRules::kindOptionText(kind));
        button->setAccessibleDescription(ConfirmExtractionRules::kindChoiceLabel());
        button->setCursor(Qt::PointingHandCursor);
        m_kindGroup->addButton(button, int(kind));
        segmentRow->addWidget(button);
        return button;
    };
    m_billOption = option(DocumentKind::Bill, QStringLiteral("confirmKindBill"));
    m_eobOption = option(DocumentKind::Eob, QStringLiteral("confirmKindEob"));
    segmentRow->addStretch(1);
    (m_kind == DocumentKind::Eob ? m_eobOption : m_billOption)->setChecked(true);
    // idToggled fires for the option that turns off as well as for the one that turns on, so only
    // the checked one is acted on.
    connect(m_kindGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            showKind(DocumentKind(id));
    });
    m_aboveFields->addWidget(
        _buildFieldRow(AppIcons::description, ConfirmExtractionRules::kindChoiceLabel(), segments));

    // Filled and shown by showKind only for an EOB; the whole row hides when the text is empty.
    m_eobDetails = new QLabel(body);
    m_eobDetails->setObjectName(QStringLiteral("confirmEobDetails"));
    m_eobDetails->setWordWrap(true);
    m_eobDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_eobDetailsRow = _buildFieldRow(AppIcons::assessment, ConfirmExtractionRules::eobDetailsLabel(), m_eobDetails);
    m_aboveFields->addWidget(m_eobDetailsRow);

    // The two options sit between the preview and the date in Tab order.
    auto *ocr = findChild<QPlainTextEdit *>(QStringLiteral("confirmOcrText"));
    setTabOrder(ocr, m_billOption);
    setTabOrder(m_billOption, m_eobOption);
    setTabOrder(m_eobOption, m_dateController);
}

// The recognised kind uses the initial fields. Another kind rereads the OCR text once; the result
// is kept in m_otherReading, and the returned reference lives as long as the dialog.
const ParsedFields &ConfirmExtractionDialog::reading(DocumentKind kind)
{
    // A page that could not be read is not read as the other kind either.
    if (kind == m_recognised || m_initial.isNotRead())
        return m_initial;
    if (!m_otherReading)
        m_otherReading = DocumentKindService::reread(m_ocrText, kind, m_initial);
    return *m_otherReading;
}

// Records the kind that save and documentAnswer use. Without a kind choice, nothing more is done.
void ConfirmExtractionDialog::showKind(DocumentKind kind)
{
    m_kind = kind;
    if (!m_hasKindChoice)
        return;
    // When called directly, this checks the matching option; that emits idToggled and re-enters
    // showKind with the same kind, which then finds the option checked.
    if (QAbstractButton *option = kindOption(kind); option && !option->isChecked())
        option->setChecked(true);
    // One Tab stop for the group, on the chosen option; the arrows reach the other.
    m_billOption->setFocusPolicy(kind == DocumentKind::Bill ? Qt::StrongFocus : Qt::ClickFocus);
    m_eobOption->setFocusPolicy(kind == DocumentKind::Eob ? Qt::StrongFocus : Qt::ClickFocus);
    const ParsedFields &read = reading(kind);
    // Only untouched fields are replaced. The blocker keeps onAmountEdited from running on the
    // filled amount, and m_filling covers the description's textChanged.
    m_filling = true;
    if (!m_amountEdited) {
        const QSignalBlocker block(m_amountController);
        m_amountController->setText(ConfirmExtractionRules::amountText(read.amountCents()));
    }
    if (!m_providerEdited)
        m_providerController->setText(read.provider().value_or(QString()));
    if (!m_descriptionEdited)
        m_descriptionController->setPlainText(read.description().value_or(QString()));
    // Until the user picks a date, the date follows the reading of the chosen kind.
    if (!m_dateChosen) {
        m_selectedDate = ConfirmExtractionRules::initialDate(read, m_now);
        m_dateController->setText(ConfirmExtractionRules::formatDate(m_selectedDate.date()));
    }
    m_filling = false;

    const QString amountLabel = ConfirmExtractionRules::amountRowLabel(kind);
    if (m_amountLabel)
        m_amountLabel->setText(amountLabel);
    m_amountController->setAccessibleName(amountLabel);
    m_saveButton->setText(ConfirmExtractionRules::saveButtonText(kind));
    // For an EOB, the details are extracted from the OCR text on each switch; for a bill they are
    // empty, which hides the row.
    const QString details = kind == DocumentKind::Eob
        ? ConfirmExtractionRules::eobDetailsText(EobFieldExtractor().extract(m_ocrText))
        : QString();
    m_eobDetails->setText(details);
    m_eobDetails->setAccessibleName(details);
    m_eobDetailsRow->setVisible(!details.isEmpty());
    // The suggestion reads what a bill asks the patient to pay; an EOB's amount is the amount billed.
    if (m_useSuggestedTotal)
        m_useSuggestedTotal->setVisible(kind == DocumentKind::Bill);
}

// Switches through the radio button, so the group, the focus policies and the fields stay in step
// by way of idToggled and showKind.
void ConfirmExtractionDialog::setKind(DocumentKind kind)
{
    if (QRadioButton *option = kindOption(kind))
        option->setChecked(true);
}

QRadioButton *ConfirmExtractionDialog::kindOption(DocumentKind kind) const
{
    return kind == DocumentKind::Eob ? m_eobOption : m_billOption;
}

// The pending missing-fields box, or null when none is open; the QPointer clears itself once the
// box is deleted.
QMessageBox *ConfirmExtractionDialog::missingFieldsQuestion() const
{
    return m_question.data();
}

// Empty until a save succeeds; otherwise the saved answer with the kind chosen at that moment.
std::optional<ConfirmAnswer> ConfirmExtractionDialog::documentAnswer() const
{
    if (!m_answer)
        return std::nullopt;
    return ConfirmExtractionRules::answerWithKind(*m_answer, m_kind);
}

// Offers the total found in the OCR text as a one-click amount, labelled with where it was found;
// the full source line is in the tooltip and the accessible description.
QPushButton *ConfirmExtractionDialog::buildSuggestedTotal(const QString &ocrText, QWidget *parent)
{
    const std::optional<TotalSuggester::Suggestion> total = TotalSuggester::suggest(ocrText);
    if (!total || total->totalCents == m_initial.amountCents())
        return nullptr;
    const QString amount = ConfirmExtractionRules::amountText(total->totalCents);
    auto *button = new QPushButton(QStringLiteral("Use $") + amount + QStringLiteral(" — ") + total->label, parent);
    button->setObjectName(QStringLiteral("confirmUseSuggestedTotal"));
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    button->setAccessibleName(button->text());
    button->setAccessibleDescription(QStringLiteral("Read from the line: ") + total->line);
    button->setToolTip(total->line);
    connect(button, &QPushButton::clicked, this, [this, amount] {
        // setText runs the amount filter but not textEdited, so using the suggestion does not mark
        // the amount as user-edited.
        m_amountController->setText(amount);
        m_amountController->setFocus();
    });
    return button;
}

// Wraps a field with an icon and a label in a row under the field's own parent, so the field must
// already have one. The fixed 190 px label column lines up every field. The buddy ties each label
// to its field for keyboard focus and screen readers.
QWidget *ConfirmExtractionDialog::_buildFieldRow(int glyph, const QString &label, QWidget *field)
{
    auto *row = new QWidget(field->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *labelColumn = new QWidget(row);
    labelColumn->setFixedWidth(190);
    auto *labelRow = new QHBoxLayout(labelColumn);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(8);
    labelRow->addWidget(iconLabel(AppIcons::Glyph(glyph), AppTheme::brand(AppTheme::isDark()), 20, labelColumn));
    auto *text = new QLabel(label, labelColumn);
    text->setObjectName(QStringLiteral("confirmFieldLabel"));
    AppFonts::apply(text, AppTypography::label, "label");
    text->setBuddy(field);
    labelRow->addWidget(text, 1);
    layout->addWidget(labelColumn);
    layout->addWidget(field, 1);
    return row;
}

// Runs the rules' filter over each change and writes back only a different result. The blocker
// stops that write from calling this method again.
void ConfirmExtractionDialog::onAmountEdited(const QString &text)
{
    const QString kept = ConfirmExtractionRules::filterAmountText(text);
    if (kept != text) {
        const QSignalBlocker block(m_amountController);
        m_amountController->setText(kept);
    }
}

// Acting on release and consuming the event keeps the read-only field from placing a caret or
// selecting text. Space, Return, Enter and F4 open the picker; every other key reaches the field
// as usual.
bool ConfirmExtractionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateController) {
        if (event->type() == QEvent::MouseButtonRelease) {
            _selectDate();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4) {
                _selectDate();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Marks the date as chosen so showKind stops replacing it; the time is set to midnight.
void ConfirmExtractionDialog::setSelectedDate(const QDate &date)
{
    m_dateChosen = true;
    m_selectedDate = QDateTime(date, QTime(0, 0));
    m_dateController->setText(ConfirmExtractionRules::formatDate(date));
}

// Opened with open(), not exec(), bounded by the rules' first and last selectable dates. The
// picker is deleted once it finishes, whether it was accepted or not.
void ConfirmExtractionDialog::_selectDate()
{
    auto *picker = new DatePickerDialog(m_selectedDate.date(), m_now.date(),
        ConfirmExtractionRules::firstSelectableDate(), ConfirmExtractionRules::lastSelectableDate(m_now), this);
    connect(picker, &QDialog::finished, this, [this, picker](int result) {
        if (result == QDialog::Accepted)
            setSelectedDate(picker->selectedDate());
        picker->deleteLater();
    });
    picker->open();
}

// Ignored while a question is open, so repeated clicks never stack boxes. The date counts as read
// when the user chose one or the current kind's reading found one. With no question to ask, the
// dialog saves at once.
void ConfirmExtractionDialog::_handleSave()
{
    if (m_question)
        return;
    const bool dateWasRead = m_dateChosen || reading(m_kind).detectedDate().has_value();
    const std::optional<QString> question
        = ConfirmExtractionRules::missingEobFieldsQuestion(m_kind, m_amountController->text(), dateWasRead);
    if (!question) {
        finishSave();
        return;
    }
    // open(), not exec(): no nested event loop; the answer arrives through finished().
    m_question = new QMessageBox(
        QMessageBox::Question, ConfirmExtractionRules::saveButtonText(m_kind), *question, QMessageBox::NoButton, this);
    m_question->setObjectName(QStringLiteral("confirmMissingEobFields"));
    m_question->setAccessibleName(ConfirmExtractionRules::saveButtonText(m_kind));
    QPushButton *saveAnyway = m_question->addButton(ConfirmExtractionRules::saveAnywayText(), QMessageBox::AcceptRole);
    QPushButton *goBack = m_question->addButton(ConfirmExtractionRules::goBackText(), QMessageBox::RejectRole);
    saveAnyway->setObjectName(QStringLiteral("confirmSaveAnyway"));
    goBack->setObjectName(QStringLiteral("confirmGoBack"));
    m_question->setDefaultButton(goBack);
    m_question->setEscapeButton(goBack);
    // The lambda keeps its own pointer to the box, because m_question is cleared inside it before
    // the box goes away.
    QMessageBox *asked = m_question;
    connect(asked, &QDialog::finished, this, [this, asked, saveAnyway] {
        // Any way of closing other than Save anyway, Esc included, counts as going back; focus
        // returns to the amount only when it is blank.
        const bool save = asked->clickedButton() == saveAnyway;
        asked->deleteLater();
        m_question = nullptr;
        if (save)
            finishSave();
        else if (m_amountController->text().trimmed().isEmpty())
            m_amountController->setFocus();
    });
    m_question->open();
}

// Combines the reading of the chosen kind with the edited field texts and the selected date, then
// closes the dialog as accepted.
void ConfirmExtractionDialog::finishSave()
{
    m_answer = ConfirmExtractionRules::answer(reading(m_kind), m_selectedDate, m_amountController->text(),
        m_providerController->text(), m_descriptionController->toPlainText());
    accept();
}

// Clearing the answer makes every cancel, including the header close button, give the caller
// nothing.
void ConfirmExtractionDialog::_handleCancel()
{
    m_answer.reset();
    reject();
}

// Parameters are taken by value because the coroutine outlives the caller's arguments. The
// QPointer detects a dialog destroyed during the wait, for example with its parent, and then the
// result is nullopt.
QCoro::Task<std::optional<ParsedFields>> ConfirmExtractionDialog::ask(
    QWidget *parent, QString ocrText, ParsedFields initialFields, QDateTime now)
{
    QPointer<ConfirmExtractionDialog> dialog = new ConfirmExtractionDialog(ocrText, initialFields, now, parent);
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    co_await wait;
    if (!dialog)
        co_return std::nullopt;
    const std::optional<ParsedFields> answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

// The same flow with the kind choice shown; the result carries the kind chosen when saving.
QCoro::Task<std::optional<ConfirmAnswer>> ConfirmExtractionDialog::askDocument(
    QWidget *parent, QString ocrText, ParsedFields initialFields, DocumentKind recognisedKind, QDateTime now)
{
    QPointer<ConfirmExtractionDialog> dialog
        = new ConfirmExtractionDialog(ocrText, initialFields, recognisedKind, now, parent);
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    co_await wait;
    if (!dialog)
        co_return std::nullopt;
    const std::optional<ConfirmAnswer> answer = dialog->documentAnswer();
    dialog->deleteLater();
    co_return answer;
}
