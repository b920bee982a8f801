/*
 * Holds the shared behaviour of the preview dialogs. The constructor builds the header, a body
 * stack with a loading page and an empty page, and window-wide keyboard shortcuts. On the first
 * show the dialog sizes itself to its parent window and creates a PreviewPageLoader. When the
 * loader emits pagesCounted, buildPages adds a PreviewPager to the stack and asks the subclass for
 * its navigation bar. It also wires pager index changes to updateNavigation and changes to page 0
 * to updateBody. updateBody alone decides whether the stack shows the empty page, the loading page
 * or the pager. The renderer and the time limit can change only before loading starts.
 */
#include "ui/viewer/file_preview_frame.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_theme.h"
#include "services/pdf/pdf_page_renderer.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/eliding_label.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/preview_pager.h"
#include "ui/viewer/zoom_pan_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The label is fixed to the icon size so layouts never stretch it.
QLabel *glyphLabel(AppIcons::Glyph glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(glyph, colour, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}
} // namespace

// The default renderer stays in place unless setPdfRenderer replaces it before the first show.
FilePreviewFrame::FilePreviewFrame(
    QStringList paths, const QString &title, const QString &loadingText, const QString &emptyText, QWidget *parent)
    : QDialog(parent), m_paths(std::move(paths)), m_renderer(PdfPageRenderer::makeDefault())
{
    const bool dark = AppTheme::isDark();
    setModal(true);
    DialogBackdrop::attach(this);
    setWindowTitle(title);
    setAccessibleName(title);
    setMinimumSize(520, 420);
    resize(960, 720);
    // The selector names the dialog's class, so only the dialog's own background is set and child
    // widgets keep theirs.
    setStyleSheet(QStringLiteral("FilePreviewFrame{background:%1;}")
                      .arg(AppTheme::colour(dark ? AppPalette::cardBlack : AppPalette::white).name()));

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("previewHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(AppSpacing::gap20, AppSpacing::gap12, AppSpacing::gap12, AppSpacing::gap12);
    headerRow->setSpacing(AppSpacing::gap12);
    headerRow->addWidget(glyphLabel(AppIcons::photoLibrary, AppTheme::brand(dark), 24, header));
    // Stretch factor 1 lets the title take the free width, so the close button stays at the right
    // edge.
    auto *titleLabel = new ElidingLabel(title, 1, Qt::ElideRight, header);
    titleLabel->setObjectName(QStringLiteral("previewTitle"));
    AppFonts::apply(titleLabel, AppTypography::title, "brand");
    headerRow->addWidget(titleLabel, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(AppIcons::icon(AppIcons::close, AppTheme::faded(dark), 22));
    close->setIconSize({22, 22});
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // Closing rejects the dialog.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(close);
    m_column->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setProperty("role", QStringLiteral("divider"));
    m_column->addWidget(divider);

    // The loading and empty pages are added first; buildPages adds the pager later.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("previewBody"));
    m_loadingPage = new QWidget(m_body);
    m_loadingPage->setObjectName(QStringLiteral("previewLoading"));
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    auto *spinner = new CircularProgress(m_loadingPage);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    // A caller can pass an empty loading text to show the spinner alone.
    if (!loadingText.isEmpty()) {
        auto *text = new QLabel(loadingText, m_loadingPage);
        AppFonts::apply(text, AppTypography::body, "muted");
        text->setAlignment(Qt::AlignCenter);
        loading->addWidget(text);
    }
    loading->addStretch(1);
    m_body->addWidget(m_loadingPage);

    m_emptyPage = new QWidget(m_body);
    m_emptyPage->setObjectName(QStringLiteral("previewEmpty"));
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    auto *emptyIcon = glyphLabel(AppIcons::hideImage, AppTheme::colour(AppPalette::warmGrey), 64, m_emptyPage);
    empty->addWidget(emptyIcon, 0, Qt::AlignCenter);
    auto *emptyLabel = new QLabel(emptyText, m_emptyPage);
    emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    AppFonts::apply(emptyLabel, AppTypography::body, "muted");
    emptyLabel->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyLabel);
    empty->addStretch(1);
    m_body->addWidget(m_emptyPage);
    m_column->addWidget(m_body, 1);

    // Keys reach the dialog wherever the focus is inside it.
    auto shortcut = [this](QKeySequence key, auto slot) {
        auto *s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    // Arrow keys go through _goToPage, so they do nothing until the pager exists and the first
    // page has stopped loading.
    shortcut(QKeySequence(Qt::Key_Left), [this] { _goToPage(currentIndex() - 1); });
    shortcut(QKeySequence(Qt::Key_Right), [this] { _goToPage(currentIndex() + 1); });
    // Equal is accepted alongside Plus and the platform's zoom-in sequence, so zooming in also
    // works without Shift.
    for (QKeySequence k : {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)})
        shortcut(k, [this] {
            // Before the pages are counted there is no pager, so the zoom keys do nothing.
            if (m_pager)
                m_pager->view()->zoomIn();
        });
    for (QKeySequence k : {QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)})
        shortcut(k, [this] {
            if (m_pager)
                m_pager->view()->zoomOut();
        });
    // 0 fits the current page back into the view.
    shortcut(QKeySequence(Qt::Key_0), [this] {
        if (m_pager)
            m_pager->view()->fitToView();
    });
}

// Both a null renderer and any call made after loading started are ignored, because the loader has
// already taken the renderer by then.
void FilePreviewFrame::setPdfRenderer(std::shared_ptr<PdfPageRenderer> renderer)
{
    if (!m_started && renderer)
        m_renderer = std::move(renderer);
}

// The limit is read once, when _loadImages builds the job runner, so later changes would have no
// effect.
void FilePreviewFrame::setJobTimeLimit(std::chrono::milliseconds limit)
{
    if (!m_started)
        m_timeLimit = limit;
}

int FilePreviewFrame::pageCount() const
{
    // Until the loader knows the page count, the count falls back to one page per path. For
    // example, an image plus a 3-page PDF gives 2 before counting and 4 after.
    return m_loader && m_loader->pagesKnown() ? m_loader->count() : static_cast<int>(m_paths.size());
}

QString FilePreviewFrame::counterName(int index) const
{
    // When the page count equals the path count, each page is named as a file, so index 1 of 3
    // gives "File 2 of 3". Otherwise the text uses "Page" and adds the loader's label for that
    // page.
    if (pageCount() == m_paths.size())
        return QStringLiteral("File %1 of %2").arg(index + 1).arg(pageCount());
    return QStringLiteral("Page %1 of %2: %3").arg(index + 1).arg(pageCount()).arg(m_loader->label(index));
}

int FilePreviewFrame::currentIndex() const
{
    // Returns 0 before the pager exists.
    return m_pager ? m_pager->currentIndex() : 0;
}

bool FilePreviewFrame::isLoading() const
{
    // Loading lasts while there is no pager, or while page 0 is still pending. Once the pager
    // exists and the loader has no pages, this returns false.
    return !m_pager || (m_loader->count() > 0 && m_loader->state(0) == PreviewPageLoader::State::pending);
}

QString FilePreviewFrame::bodyState() const
{
    // Reports which page of the stack is visible, not what the loader is doing.
    if (m_body->currentWidget() == m_loadingPage)
        return QStringLiteral("loading");
    if (m_body->currentWidget() == m_emptyPage)
        return QStringLiteral("empty");
    return QStringLiteral("pages");
}

void FilePreviewFrame::_goToPage(int index)
{
    // Ignores page changes until the pager exists and the first page is ready.
    if (m_pager && !isLoading())
        m_pager->goToPage(index);
}

void FilePreviewFrame::showEvent(QShowEvent *event)
{
    if (!m_started) {
        // On the first show only, the dialog takes 90% of the parent window, clamped between the
        // minimum size and 1100x820. A 1600x1000 window gives 1440x900, clamped to 1100x820. A
        // 500x400 window gives 450x360, raised to 520x420.
        if (QWidget *window = parentWidget() ? parentWidget()->window() : nullptr) {
            const QSize room = window->size() * 0.9;
            resize(std::clamp(room.width(), minimumWidth(), 1100), std::clamp(room.height(), minimumHeight(), 820));
            DialogBackdrop::fitAndCentre(this);
        }
        // _loadImages sets m_started, so later shows skip both the sizing and the loading.
        _loadImages();
    }
    QDialog::showEvent(event);
}

void FilePreviewFrame::_loadImages()
{
    m_started = true;
    // The loader is parented to the dialog and takes the paths, the renderer and a runner carrying
    // the time limit.
    m_loader = new PreviewPageLoader(m_paths, m_renderer, AbandonableJobRunner(m_timeLimit), this);
    // The page view and its bar are built once the PDFs' pages are counted.
    connect(m_loader, &PreviewPageLoader::pagesCounted, this, [this] { buildPages(); });
    // Connecting before start() means a pagesCounted emitted during start is not missed. Here
    // updateBody shows the empty page when there are no paths, and the loading page otherwise.
    updateBody();
    m_loader->start();
}

void FilePreviewFrame::buildPages()
{
    // The pager is added to the stack but stays hidden until updateBody selects it.
    m_pager = new PreviewPager(*m_loader, m_body);
    m_body->addWidget(m_pager);
    connect(m_pager, &PreviewPager::currentIndexChanged, this, [this] { updateNavigation(); });
    // Only changes to page 0 matter here: once page 0 stops pending, updateBody swaps the loading
    // page for the pager.
    connect(m_loader, &PreviewPageLoader::pageChanged, this, [this](int index) {
        if (index == 0)
            updateBody();
    });
    // The subclass may return nullptr, and then no bar is added.
    if (QWidget *bar = buildNavigationBar())
        m_column->addWidget(bar);
    updateBody();
    // Fills in the counter and button states for the starting page.
    updateNavigation();
}

void FilePreviewFrame::updateBody()
{
    // With no paths, the empty page wins even after the pages are counted.
    if (m_paths.isEmpty()) {
        m_body->setCurrentWidget(m_emptyPage);
        return;
    }
    if (isLoading()) {
        m_body->setCurrentWidget(m_loadingPage);
        return;
    }
    // The switch happens once, so focus is taken only the first time. When the pager reports an
    // image page, its view gets keyboard focus.
    if (m_body->currentWidget() != m_pager) {
        m_body->setCurrentWidget(m_pager);
        if (m_pager->pageKind() == QLatin1String("image"))
            m_pager->view()->setFocus(Qt::OtherFocusReason);
    }
}
