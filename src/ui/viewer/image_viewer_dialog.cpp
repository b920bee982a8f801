/*
 * Shows one stored file, an image or a PDF, in a modal viewer. The constructor builds a header, a
 * content stack, a footer and keyboard shortcuts. The header holds the type icon, name, provider,
 * a PDF page control, an edit button and close; the stack holds loading, error and empty panes
 * plus a zoomable view. On the first show the dialog sizes itself and calls _loadImage, which
 * counts PDF pages or decodes the image through a time-limited AbandonableJobRunner. Each result
 * sets the loading flag, error message, decoded image or page count. refresh then maps those
 * fields onto the visible pane and page control. PDF page requests are numbered so that only the
 * latest result is shown. editDetails updates the header and footer after a stored edit.
 */
#include "ui/viewer/image_viewer_dialog.h"

#include "base/display_format.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_theme.h"
#include "services/pdf/abandonable_job_runner.h"
#include "services/pdf/pdf_page_renderer.h"
#include "services/pdf/preview_image_preparer.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/eliding_label.h"
#include "ui/viewer/zoom_pan_view.h"

#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Fixing the label to the icon size keeps layouts from stretching it.
QLabel *glyphLabel(AppIcons::Glyph glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(glyph, colour, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}

// Gives every header tool button the same look, tooltip, accessible name and Tab focus.
QToolButton *iconButton(
    AppIcons::Glyph glyph, const QString &tip, const QString &name, const QColor &colour, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(tip);
    b->setToolTip(tip);
    b->setIcon(AppIcons::icon(glyph, colour, 22));
    b->setIconSize({22, 22});
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

/// A rounded chip with an icon and a short text (type, date).
QWidget *chip(AppIcons::Glyph glyph, const QString &text, const QString &name, bool dark, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    // The rule is scoped by object name, so it styles only the chip and does not spread to its
    // label. HexArgb keeps the colour's alpha, which a plain name() would drop.
    box->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border-radius:%3px;}")
                           .arg(name,
                               AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::white, 0.08)
                                                     : AppPalette::withOpacity(AppPalette::navy, 0.06))
                                   .name(QColor::HexArgb))
                           .arg(AppSpacing::radiusSmall));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(AppSpacing::gap8, AppSpacing::gap4, AppSpacing::gap12, AppSpacing::gap4);
    row->setSpacing(AppSpacing::gap6);
    row->addWidget(glyphLabel(glyph, AppTheme::faded(dark), 16, box));
    auto *label = new QLabel(text, box);
    label->setObjectName(name + QStringLiteral("Text"));
    AppFonts::apply(label, AppTypography::label, "label");
    row->addWidget(label);
    return box;
}

// Formats an amount in cents through DisplayFormat::money.
QString dollars(qint64 cents)
{
    return DisplayFormat::money(cents);
}
} // namespace

// The default renderer is used unless setPdfRenderer replaces it before the first show.
ImageViewerDialog::ImageViewerDialog(const FileItem &item, const QString &path, QWidget *parent)
    : QDialog(parent), m_item(item), m_path(path), m_renderer(PdfPageRenderer::makeDefault())
{
    const bool dark = AppTheme::isDark();
    setObjectName(QStringLiteral("imageViewerDialog"));
    setModal(true);
    DialogBackdrop::attach(this);
    setWindowTitle(item.name());
    setAccessibleName(item.name());
    setMinimumSize(560, 440);
    resize(960, 760);
    setStyleSheet(QStringLiteral("ImageViewerDialog{background:%1;}")
                      .arg(AppTheme::colour(dark ? AppPalette::cardBlack : AppPalette::white).name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto *top = new QFrame(this);
    top->setProperty("role", QStringLiteral("divider"));
    column->addWidget(top);
    column->addWidget(buildContent(), 1);
    auto *bottom = new QFrame(this);
    bottom->setProperty("role", QStringLiteral("divider"));
    column->addWidget(bottom);
    column->addWidget(buildFooter());

    auto shortcut = [this](QKeySequence key, auto slot) {
        auto *s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    // Left and Right act only on PDFs and check the page range before loading.
    shortcut(QKeySequence(Qt::Key_Left), [this] {
        if (m_isPdf && m_currentPage > 0)
            _loadPdfPage(m_currentPage - 1);
    });
    shortcut(QKeySequence(Qt::Key_Right), [this] {
        if (m_isPdf && m_currentPage < m_totalPages - 1)
            _loadPdfPage(m_currentPage + 1);
    });
    // The zoom shortcuts need no null check, because buildContent creates m_view earlier in this
    // constructor.
    for (QKeySequence k : {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)})
        shortcut(k, [this] { m_view->zoomIn(); });
    for (QKeySequence k : {QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)})
        shortcut(k, [this] { m_view->zoomOut(); });
    shortcut(QKeySequence(Qt::Key_0), [this] { m_view->fitToView(); });
    // Makes the panes and page control match the starting fields before anything loads.
    refresh();
}

void ImageViewerDialog::setPdfRenderer(std::shared_ptr<PdfPageRenderer> renderer)
{
    if (!m_started && renderer)
        m_renderer = std::move(renderer);
}

// The edit button shows only when an action is given and the item is not a batch; an empty action
// hides it again.
void ImageViewerDialog::setEditAction(EditAction edit)
{
    m_edit = std::move(edit);
    m_editButton->setVisible(bool(m_edit) && !m_item.isBatch());
}

// The coroutine awaits the edit action. If the dialog was destroyed meanwhile or nothing was
// stored, it stops without touching any member.
QCoro::Task<void> ImageViewerDialog::editDetails()
{
    if (!m_edit)
        co_return;
    QPointer<ImageViewerDialog> self(this);
    auto editing = m_edit(this, m_item);
    const std::optional<FileItem> stored = co_await editing;
    if (!self || !stored)
        co_return;
    // Only the provider and amount labels are refreshed. They exist only when the first item had
    // parsed fields or an amount, so other cases change no visible text.
    m_item = *stored;
    // The header and footer show what is stored now.
    const std::optional<ParsedFields> &parsed = m_item.parsed();
    if (m_providerLabel && parsed)
        m_providerLabel->setFullText(parsed->provider().value_or(QStringLiteral("N/A")));
    if (m_amountLabel && parsed && parsed->amountCents())
        m_amountLabel->setText(dollars(*parsed->amountCents()));
}

void ImageViewerDialog::setJobTimeLimit(std::chrono::milliseconds limit)
{
    if (!m_started)
        m_timeLimit = limit;
}

// The limit is shown in seconds with up to 3 significant digits: 10000 ms reads "10", 2500 ms
// "2.5" and 12345 ms "12.3".
QString ImageViewerDialog::timeLimitText() const
{
    return QStringLiteral("no answer from the renderer within %1 seconds")
        .arg(QString::number(m_timeLimit.count() / 1000.0, 'g', 3));
}

QWidget *ImageViewerDialog::buildHeader()
{
    const bool dark = AppTheme::isDark();
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("viewerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(AppSpacing::gap20, AppSpacing::gap12, AppSpacing::gap12, AppSpacing::gap12);
    row->setSpacing(AppSpacing::gap12);
    // PDFs get a red PDF glyph; every other type gets the brand-coloured image glyph.
    const bool pdfType = m_item.type() == QLatin1String("pdf");
    row->addWidget(glyphLabel(pdfType ? AppIcons::pictureAsPdf : AppIcons::image,
        pdfType ? AppTheme::colour(AppPalette::errorRed) : AppTheme::brand(dark), 28, header));
    auto *names = new QVBoxLayout;
    names->setSpacing(AppSpacing::gap2);
    auto *name = new ElidingLabel(m_item.name(), 1, Qt::ElideRight, header);
    name->setObjectName(QStringLiteral("itemName"));
    name->setFont(AppFonts::font(AppTypography::title, 16, 700));
    name->setProperty("tone", QStringLiteral("brand"));
    names->addWidget(name);
    // The provider row exists only when the item has parsed fields; m_providerLabel stays null
    // otherwise.
    if (m_item.parsed()) {
        auto *providerRow = new QHBoxLayout;
        providerRow->setSpacing(AppSpacing::gap6);
        providerRow->addWidget(glyphLabel(AppIcons::business, AppTheme::faded(dark), 16, header));
        const std::optional<QString> &provider = m_item.parsed()->provider();
        auto *providerLabel = new ElidingLabel(provider ? *provider : QStringLiteral("N/A"), 1, Qt::ElideRight, header);
        providerLabel->setObjectName(QStringLiteral("providerLabel"));
        m_providerLabel = providerLabel;
        AppFonts::apply(providerLabel, AppTypography::label, "muted");
        providerRow->addWidget(providerLabel, 1);
        names->addLayout(providerRow);
    }
    row->addLayout(names, 1);

    // refresh hides this control unless the file is a PDF with more than one page.
    m_pageControl = new QWidget(header);
    m_pageControl->setObjectName(QStringLiteral("pageControl"));
    auto *pages = new QHBoxLayout(m_pageControl);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(AppSpacing::gap4);
    m_previousPage = iconButton(AppIcons::chevronLeft, QStringLiteral("Previous page"), QStringLiteral("previousPage"),
        AppTheme::brand(dark), m_pageControl);
    m_nextPage = iconButton(AppIcons::chevronRight, QStringLiteral("Next page"), QStringLiteral("nextPage"),
        AppTheme::brand(dark), m_pageControl);
    m_pageCounter = new QLabel(m_pageControl);
    m_pageCounter->setObjectName(QStringLiteral("pageCounter"));
    AppFonts::apply(m_pageCounter, AppTypography::label, "label");
    m_pageCounter->setAlignment(Qt::AlignCenter);
    m_pageCounter->setMinimumWidth(44);
    pages->addWidget(m_previousPage);
    pages->addWidget(m_pageCounter);
    pages->addWidget(m_nextPage);
    // Out-of-range clicks are dropped by _loadPdfPage's range check; refresh also disables the
    // buttons at either end.
    connect(m_previousPage, &QToolButton::clicked, this, [this] { _loadPdfPage(m_currentPage - 1); });
    connect(m_nextPage, &QToolButton::clicked, this, [this] { _loadPdfPage(m_currentPage + 1); });
    row->addWidget(m_pageControl);

    // Shown once a way to store corrections is given (setEditAction).
    m_editButton = new QPushButton(
        AppIcons::icon(AppIcons::editNote, AppTheme::brand(dark), 18), QStringLiteral("Edit details…"), header);
    m_editButton->setObjectName(QStringLiteral("viewerEditDetails"));
    m_editButton->setAccessibleName(QStringLiteral("Edit details"));
    m_editButton->setProperty("variant", QStringLiteral("text"));
    m_editButton->setAutoDefault(false);
    // Stays hidden until setEditAction gives an action.
    m_editButton->hide();
    // The returned task is not kept; the coroutine runs on its own.
    connect(m_editButton, &QPushButton::clicked, this, [this] { editDetails(); });
    row->addWidget(m_editButton);

    auto *close = iconButton(
        AppIcons::close, QStringLiteral("Close"), QStringLiteral("closeButton"), AppTheme::faded(dark), header);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

QWidget *ImageViewerDialog::buildContent()
{
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("viewerContent"));
    ZoomPanView::paintAsCanvas(m_content, AppTheme::isDark());

    m_loadingPane = new QWidget(m_content);
    auto *loading = new QVBoxLayout(m_loadingPane);
    loading->addStretch(1);
    auto *spinner = new CircularProgress(m_loadingPane);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    auto *loadingText = new QLabel(QStringLiteral("Loading..."), m_loadingPane);
    AppFonts::apply(loadingText, AppTypography::body, "muted");
    loadingText->setAlignment(Qt::AlignCenter);
    loading->addWidget(loadingText);
    loading->addStretch(1);
    m_content->addWidget(m_loadingPane);

    // The error message can be selected with the mouse for copying.
    m_errorPane = new QWidget(m_content);
    m_errorPane->setObjectName(QStringLiteral("errorPane"));
    auto *error = new QVBoxLayout(m_errorPane);
    error->setContentsMargins(32, 24, 32, 24);
    error->setSpacing(AppSpacing::gap12);
    error->addStretch(1);
    auto *errorIcon = glyphLabel(AppIcons::errorOutline, AppTheme::colour(AppPalette::errorRed), 56, m_errorPane);
    error->addWidget(errorIcon, 0, Qt::AlignCenter);
    auto *failed = new QLabel(QStringLiteral("Failed to load file"), m_errorPane);
    AppFonts::apply(failed, AppTypography::title, "title");
    failed->setAlignment(Qt::AlignCenter);
    error->addWidget(failed);
    m_errorText = new QLabel(m_errorPane);
    m_errorText->setObjectName(QStringLiteral("errorMessage"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppFonts::apply(m_errorText, AppTypography::body, "muted");
    m_errorText->setAlignment(Qt::AlignCenter);
    error->addWidget(m_errorText);
    error->addStretch(1);
    m_content->addWidget(m_errorPane);

    // A blank pane for the case with no loading, no error and no image.
    m_emptyPane = new QWidget(m_content);
    m_content->addWidget(m_emptyPane);

    // The view is built once and reused for every image and PDF page.
    m_view = new ZoomPanView(m_content);
    m_view->setAccessibleName(m_item.name());
    m_content->addWidget(m_view);
    return m_content;
}

QWidget *ImageViewerDialog::buildFooter()
{
    const bool dark = AppTheme::isDark();
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("viewerFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(AppSpacing::gap20, AppSpacing::gap12, AppSpacing::gap20, AppSpacing::gap12);
    row->setSpacing(AppSpacing::gap12);
    row->addWidget(glyphLabel(AppIcons::folder, AppTheme::faded(dark), 18, footer));
    // Middle eliding keeps both the start of the path and the file name visible.
    auto *path = new ElidingLabel(m_item.path(), 1, Qt::ElideMiddle, footer);
    path->setObjectName(QStringLiteral("storedPath"));
    AppFonts::apply(path, AppTypography::label, "muted");
    row->addWidget(path, 1);
    row->addWidget(chip(AppIcons::category, m_item.type().toUpper(), QStringLiteral("typeChip"), dark, footer));
    // The day of the visit is what a patient knows a document by; the upload day only without one.
    const QString when = m_item.serviceDate().isValid()
        ? QString(QStringLiteral("Service date ") + DisplayFormat::date(m_item.serviceDate()))
        : QString(QStringLiteral("Added ") + DisplayFormat::date(m_item.uploadDate().toLocalTime().date()));
    // Converting the upload time to local time before taking the day makes the chip show the
    // user's calendar day.
    row->addWidget(chip(AppIcons::calendarToday, when, QStringLiteral("dateChip"), dark, footer));
    // The amount pill is built only when the item has a parsed amount.
    if (m_item.parsed() && m_item.parsed()->amountCents()) {
        auto *pill = new QFrame(footer);
        pill->setObjectName(QStringLiteral("amountPill"));
        pill->setStyleSheet(QStringLiteral("QFrame#amountPill{background:%1;border-radius:%2px;}")
                                .arg(AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::successGreen, 0.2)
                                                           : AppPalette::withOpacity(AppPalette::successGreen, 0.12))
                                         .name(QColor::HexArgb))
                                .arg(AppSpacing::radiusControl));
        auto *pillRow = new QHBoxLayout(pill);
        pillRow->setContentsMargins(AppSpacing::gap8, AppSpacing::gap4, AppSpacing::gap12, AppSpacing::gap4);
        pillRow->setSpacing(AppSpacing::gap4);
        // A lighter green in dark mode and a darker one in light mode keep the amount readable.
        const QColor green = AppTheme::colour(dark ? 0xFF81C784 : 0xFF2E7D32);
        pillRow->addWidget(glyphLabel(AppIcons::attachMoney, green, 18, pill));
        auto *amount = new QLabel(dollars(*m_item.parsed()->amountCents()), pill);
        amount->setObjectName(QStringLiteral("amountLabel"));
        // Kept so editDetails can update the amount after an edit.
        m_amountLabel = amount;
        amount->setFont(AppFonts::font(AppTypography::body, 14, 700));
        amount->setStyleSheet(QStringLiteral("color:%1;").arg(green.name()));
        pillRow->addWidget(amount);
        row->addWidget(pill);
    }
    return footer;
}

QString ImageViewerDialog::contentState() const
{
    // Reports the visible pane; a null-image result counts as "empty".
    if (m_content->currentWidget() == m_loadingPane)
        return QStringLiteral("loading");
    if (m_content->currentWidget() == m_errorPane)
        return QStringLiteral("error");
    if (m_content->currentWidget() == m_view)
        return QStringLiteral("image");
    return QStringLiteral("empty");
}

void ImageViewerDialog::refresh()
{
    // The order sets the priority: loading first, then error, then no image, then the view.
    if (m_isLoading) {
        m_content->setCurrentWidget(m_loadingPane);
    } else if (m_errorMessage) {
        m_errorText->setText(*m_errorMessage);
        m_errorText->setAccessibleName(*m_errorMessage);
        m_content->setCurrentWidget(m_errorPane);
    } else if (m_decodedImage.isNull()) {
        m_content->setCurrentWidget(m_emptyPane);
    } else {
        // Comparing cache keys avoids handing the same image to the view again on every refresh,
        // such as when only the page counter changes.
        if (m_view->image().cacheKey() != m_decodedImage.cacheKey())
            m_view->setImage(m_decodedImage);
        m_content->setCurrentWidget(m_view);
    }
    // With a 3-page PDF on page 0, the counter reads "1 / 3", Previous is disabled and Next is
    // enabled.
    const bool paged = m_isPdf && m_totalPages > 1;
    m_pageControl->setVisible(paged);
    if (paged) {
        m_pageCounter->setText(QStringLiteral("%1 / %2").arg(m_currentPage + 1).arg(m_totalPages));
        m_pageCounter->setAccessibleName(QStringLiteral("Page %1 of %2").arg(m_currentPage + 1).arg(m_totalPages));
        m_previousPage->setEnabled(m_currentPage > 0);
        m_nextPage->setEnabled(m_currentPage < m_totalPages - 1);
    }
}

void ImageViewerDialog::showEvent(QShowEvent *event)
{
    if (!m_started) {
        if (QWidget *window = parentWidget() ? parentWidget()->window() : nullptr) {
            // On the first show only, the dialog takes 90% of the parent window, clamped between
            // the minimum size and 1100x860.
            const QSize room = window->size() * 0.9;
            resize(std::clamp(room.width(), minimumWidth(), 1100), std::clamp(room.height(), minimumHeight(), 860));
            DialogBackdrop::fitAndCentre(this);
        }
        // Loading starts on the first show, so dialogs that are built but never shown do no work.
        _loadImage();
    }
    QDialog::showEvent(event);
}

void ImageViewerDialog::_loadImage()
{
    // m_started also stops setPdfRenderer and setJobTimeLimit from taking effect after this point.
    if (m_started)
        return;
    m_started = true;
    // A missing file goes straight to the error pane without starting a job.
    if (!QFileInfo::exists(m_path)) {
        m_errorMessage = QStringLiteral("File not found: ") + m_path;
        m_isLoading = false;
        refresh();
        return;
    }
    const AbandonableJobRunner runner(m_timeLimit);
    // A file counts as a PDF by its stored type or by a .pdf extension in any letter case.
    if (m_item.type() == QLatin1String("pdf") || m_path.toLower().endsWith(QLatin1String(".pdf"))) {
        m_isPdf = true;
        // Local copies are captured, so the worker lambda never touches the dialog.
        std::shared_ptr<PdfPageRenderer> renderer = m_renderer;
        const QString path = m_path;
        // The runner is given this error result to use when the count overruns the time limit.
        PdfPageRenderer::PageCount overran;
        overran.error = timeLimitText();
        runner.run<PdfPageRenderer::PageCount>([renderer, path] { return renderer->pageCount(path); }, overran)
            .then(this, [this](PdfPageRenderer::PageCount result) {
                m_isLoading = false;
                if (!result.ok()) {
                    m_errorMessage = QStringLiteral("Failed to load PDF: ") + result.error;
                    refresh();
                    return;
                }
                // m_isLoading is already false and no image exists yet, so the empty pane shows
                // until page 0 arrives.
                m_totalPages = result.count;
                refresh();
                _loadPdfPage(0);
            });
        return;
    }
    const QString path = m_path;
    // The overran flag separates a timeout from a file that failed to decode, so each gets its own
    // message.
    struct Decoded {
        QImage image;
        bool overran = false;
    };
    runner
        .run<Decoded>(
            [path] {
                return Decoded {PreviewImagePreparer::decodeImage(path, PreviewImagePreparer::kViewerCap), false};
            },
            Decoded {QImage(), true})
        .then(this, [this](Decoded result) {
            m_isLoading = false;
            // Timeout, null image and success each set a different field before refresh picks the
            // pane.
            if (result.overran)
                m_errorMessage = QStringLiteral("Error loading file: ") + timeLimitText();
            else if (result.image.isNull())
                m_errorMessage = QStringLiteral("Failed to decode image");
            else
                m_decodedImage = std::move(result.image);
            refresh();
        });
}

void ImageViewerDialog::_loadPdfPage(int index)
{
    // Page requests are dropped for non-PDFs and for indices outside 0 to m_totalPages - 1.
    if (!m_isPdf || index < 0 || index >= m_totalPages)
        return;
    // Each request gets a number. For example, if pages 2 and 3 are asked for as requests 5 and 6,
    // and page 2 arrives last, 5 differs from 6 and page 2 is dropped.
    const quint64 request = ++m_pageRequest;
    std::shared_ptr<PdfPageRenderer> renderer = m_renderer;
    const QString path = m_path;
    PdfPageRenderer::Page overran;
    overran.error = timeLimitText();
    AbandonableJobRunner(m_timeLimit)
        .run<PdfPageRenderer::Page>(
            [renderer, path, index] { return renderer->renderPage(path, index, kPdfPageSize); }, overran)
        .then(this, [this, request, index](PdfPageRenderer::Page page) {
            // A newer request was made meanwhile: its result decides what is shown.
            if (request != m_pageRequest)
                return;
            // A failed page sets an error message and leaves m_currentPage unchanged.
            if (!page.ok()) {
                m_errorMessage = QStringLiteral("Failed to load PDF page: ") + page.error;
            } else {
                m_decodedImage = std::move(page.image);
                // The current page moves only when its image arrives, so the counter shows the old
                // page until then.
                m_currentPage = index;
            }
            refresh();
        });
}
