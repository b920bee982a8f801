/*
 * Shows a collapsible summary of upload batches. The header shows the batch count, how many
 * batches are active, and buttons to expand and close. When expanded, a scrolling area holds a
 * totals box, one card per batch and, once every batch is complete, a Close footer. setBatches and
 * setExpanded store their state and call rebuild, which always refreshes the header and, when
 * expanded, deletes and recreates all content widgets. Thumbnails for the first kPreviewFiles
 * files of a batch are decoded on a worker thread and cached by batch id, and each finished load
 * triggers another rebuild. User actions leave the panel as signals carrying the batch.
 */
#include "ui/intake/upload_summary_panel.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/content_button.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/documents/thumbnail_crop.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

// Only these types are decoded into thumbnails. The second list adds gif and is used just to pick
// the picture icon, so a gif never gets a preview.
const QStringList kPreviewExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("bmp")};
const QStringList kPictureExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("tiff"), QStringLiteral("tif")};

// Takes the text after the last dot of the file name and lowercases it. The directory part is
// removed first, so a dot in a folder name is ignored. "scan.JPG" gives "jpg", "a.tar.gz" gives
// "gz" and "README" gives an empty string.
QString extensionOf(const QString &path)
{
    const QString name = UploadSummaryPanel::fileName(path);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Draws the glyph at the parent's device pixel ratio so it stays sharp on high-DPI screens. The
// parent is dereferenced, so it must not be null.
QLabel *glyphLabel(AppIcons::Glyph glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(glyph, colour, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// The colour is written as HexArgb so that any alpha survives. The transparent background lets the
// tile or card fill show through.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:transparent;}").arg(colour.name(QColor::HexArgb)));
    return label;
}

// A rounded badge whose text uses the full colour and whose fill uses the same colour at 15%
// opacity.
QLabel *pill(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppFonts::font(AppTypography::label, 11, 600));
    QColor fill = colour;
    fill.setAlphaF(0.15);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:2px 8px;}")
                             .arg(colour.name(), fill.name(QColor::HexArgb)));
    return label;
}

} // namespace

// rebuild runs last because it needs the title, the pill, the expand button, the content layout
// and the named scroll area to exist already.
UploadSummaryPanel::UploadSummaryPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("uploadSummaryPanel"));
    setAccessibleName(QStringLiteral("Uploads"));
    setAttribute(Qt::WA_StyledBackground);
    const bool dark = AppTheme::isDark();
    setStyleSheet(
        QStringLiteral("#uploadSummaryPanel{background:%1;border-radius:14px;border:1px solid %2;}")
            .arg(ItemPaintKit::cardColour(dark).name(), ItemPaintKit::borderColour(dark).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("uploadSummaryHeader"));
    header->setStyleSheet(QStringLiteral("#uploadSummaryHeader{background:%1;border-top-left-radius:14px;"
                                         "border-top-right-radius:14px;border-bottom-left-radius:14px;"
                                         "border-bottom-right-radius:14px;}")
                              .arg(QColor::fromRgba(AppPalette::navy).name()));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 10, 10);
    headerRow->setSpacing(10);
    headerRow->addWidget(glyphLabel(AppIcons::cloudUpload, Qt::white, 22, header));
    m_title = textLabel(QString(), AppFonts::font(AppTypography::body, 15, 700), Qt::white, header);
    m_title->setObjectName(QStringLiteral("uploadSummaryTitle"));
    headerRow->addWidget(m_title);
    m_activePill = new QLabel(header);
    m_activePill->setObjectName(QStringLiteral("uploadSummaryActive"));
    m_activePill->setFont(AppFonts::font(AppTypography::label, 11, 600));
    m_activePill->setStyleSheet(
        QStringLiteral("QLabel{color:white;background:rgba(107,167,242,0.45);border-radius:10px;padding:2px 8px;}"));
    headerRow->addWidget(m_activePill);
    headerRow->addStretch(1);
    const QString buttonStyle
        = QStringLiteral("QToolButton{border:none;border-radius:16px;padding:4px;background:transparent;}"
                         "QToolButton:hover,QToolButton:focus{background:rgba(255,255,255,0.18);}");
    m_expandButton = new QToolButton(header);
    m_expandButton->setObjectName(QStringLiteral("uploadSummaryExpand"));
    m_expandButton->setStyleSheet(buttonStyle);
    m_expandButton->setCursor(Qt::PointingHandCursor);
    connect(m_expandButton, &QToolButton::clicked, this, [this] { setExpanded(!m_isExpanded); });
    headerRow->addWidget(m_expandButton);
    m_closeButton = new QToolButton(header);
    m_closeButton->setObjectName(QStringLiteral("uploadSummaryClose"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setIcon(AppIcons::icon(AppIcons::close, Qt::white, 20));
    m_closeButton->setStyleSheet(buttonStyle);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    // The panel does not drop its batches on close. It hides only when the owner passes an empty
    // list to setBatches, because visibility follows m_batches.
    connect(m_closeButton, &QToolButton::clicked, this, &UploadSummaryPanel::clearAllRequested);
    headerRow->addWidget(m_closeButton);
    column->addWidget(header);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("uploadSummaryContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 14, 16, 14);
    m_contentLayout->setSpacing(10);
    auto *scroll = new QScrollArea(this);
    // rebuild finds this scroll area by its name and dereferences the result, so the name must
    // stay as it is.
    scroll->setObjectName(QStringLiteral("uploadSummaryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_content);
    // Many batches scroll inside the panel so that the files stay in view.
    scroll->setMaximumHeight(420);
    column->addWidget(scroll);
    // Both start hidden; rebuild shows them once there are batches, and the scroll area only when
    // the panel is expanded.
    scroll->setVisible(false);
    setVisible(false);
    rebuild();
}

// Cuts after the last separator of either kind, so Windows and POSIX paths both work.
// "C:\scans\b.pdf" gives "b.pdf". With no separator the index is -1, so mid(0) returns the whole
// string.
QString UploadSummaryPanel::fileName(const QString &path)
{
    const int cut = int(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
    return path.mid(cut + 1);
}

// A static function that runs on the worker thread and touches only its argument and constants. It
// returns a null image for a type that is not in the preview list, a path that is not a file, or a
// failed decode.
QImage UploadSummaryPanel::makePreview(const QString &path)
{
    if (!kPreviewExtensions.contains(extensionOf(path)) || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // The format is chosen from the bytes, so a file whose extension does not match its content
    // still decodes.
    reader.setDecideFormatFromContent(true);
    // Where the reader supports it, the image is decoded straight at a reduced size so that its
    // shorter side is twice kPreviewSize. For a 4000×3000 scan and a 96×96 box, expanding gives
    // 128×96, which is then cropped to a square.
    if (reader.supportsOption(QImageIOHandler::ScaledSize) && reader.size().isValid())
        reader.setScaledSize(reader.size().scaled(kPreviewSize * 2, kPreviewSize * 2, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return ThumbnailCrop::cropped(image, QSize(kPreviewSize, kPreviewSize));
}

QString UploadSummaryPanel::headerText() const
{
    // For three batches this gives "Uploads (3)".
    return QStringLiteral("Uploads (") + QString::number(m_batches.size()) + QLatin1Char(')');
}

// Thumbnails are requested only when the set of batch ids changes. Progress updates for the same
// batches therefore rebuild the cards without decoding again, and ids already cached are skipped.
// Loading runs whether or not the panel is expanded.
void UploadSummaryPanel::setBatches(const QList<std::shared_ptr<UploadBatch>> &batches)
{
    m_batches = batches;
    QSet<QString> ids;
    for (const auto &b : batches)
        ids.insert(b->id());
    const bool listChanged = ids != m_seenIds;
    m_seenIds = ids;
    if (listChanged) {
        for (const auto &b : batches) {
            if (!m_batchThumbnails.contains(b->id()))
                _loadBatchThumbnails(b);
        }
    }
    rebuild();
}

// Expanding requests any thumbnails that are still missing. Batches whose load is already running
// are filtered out inside _loadBatchThumbnails.
void UploadSummaryPanel::setExpanded(bool expanded)
{
    m_isExpanded = expanded;
    if (expanded) {
        for (const auto &b : m_batches) {
            if (!m_batchThumbnails.contains(b->id()))
                _loadBatchThumbnails(b);
        }
    }
    rebuild();
}

// The loading set stops a second load of the same batch while one is running. The lambda captures
// only a copy of the first paths, so the worker never touches the batch. The previews list lines
// up with the file indexes, with null entries where no preview exists.
void UploadSummaryPanel::_loadBatchThumbnails(const std::shared_ptr<UploadBatch> &batch)
{
    const QString id = batch->id();
    if (m_thumbnailsLoading.contains(id))
        return;
    m_thumbnailsLoading.insert(id);
    const QStringList files = batch->files().mid(0, kPreviewFiles);
    QtConcurrent::run([files] {
        QList<QImage> previews;
        for (const QString &file : files)
            previews.append(makePreview(file));
        return previews;
    }).then(this, [this, id](const QList<QImage> &previews) {
        m_batchThumbnails.insert(id, previews);
        m_thumbnailsLoading.remove(id);
        rebuild();
    });
}

void UploadSummaryPanel::rebuild()
{
    setVisible(!m_batches.isEmpty());
    int active = 0;
    for (const auto &b : m_batches)
        active += (!b->isComplete() && !b->hasError()) ? 1 : 0;
    m_title->setText(headerText());
    m_activePill->setText(QString::number(active) + QStringLiteral(" active"));
    m_activePill->setVisible(active > 0);
    const QString tip = m_isExpanded ? QStringLiteral("Collapse") : QStringLiteral("Expand");
    m_expandButton->setToolTip(tip);
    m_expandButton->setAccessibleName(tip);
    m_expandButton->setIcon(
        AppIcons::icon(m_isExpanded ? AppIcons::Glyph(0xe5ce) : AppIcons::expandMore, Qt::white, 22));
    setAccessibleName(headerText());

    // Rebuilt from the batches each time: a handful of widgets.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("uploadSummaryScroll"));
    scroll->setVisible(m_isExpanded && !m_batches.isEmpty());
    // When collapsed, only the header is refreshed and the content stays empty.
    if (!m_isExpanded || m_batches.isEmpty())
        return;
    m_contentLayout->addWidget(buildStats());
    for (int i = 0; i < m_batches.size(); ++i)
        m_contentLayout->addWidget(buildBatchCard(i, m_batches[i]));
    bool allComplete = true;
    for (const auto &b : m_batches)
        allComplete = allComplete && b->isComplete();
    // The footer appears only when isComplete holds for every batch.
    if (allComplete) {
        auto *close = new QPushButton(AppIcons::icon(AppIcons::close, AppTheme::brand(AppTheme::isDark()), 18),
            QStringLiteral("Close"), m_content);
        close->setObjectName(QStringLiteral("uploadSummaryFooterClose"));
        close->setProperty("variant", QStringLiteral("text"));
        QFont f = close->font();
        f.setBold(true);
        close->setFont(f);
        connect(close, &QPushButton::clicked, this, &UploadSummaryPanel::clearAllRequested);
        m_contentLayout->addWidget(close, 0, Qt::AlignHCenter);
    }
    // A widget added to a shown parent appears only at the next turn of the event loop, and the
    // layout does not count it until then: show the new ones now so that the height below holds them.
    for (int i = 0; i < m_contentLayout->count(); ++i) {
        if (QWidget *w = m_contentLayout->itemAt(i)->widget())
            w->show();
    }
    // The area grows with its content up to 420 pixels and then scrolls. Content 300 high gives a
    // 300 minimum; content 900 high gives 420.
    m_content->adjustSize();
    scroll->setMinimumHeight(std::min(420, m_content->sizeHint().height()));
}

// Sums files, size in MB, completed batches and failed batches over all batches. It makes three
// tiles, or four when at least one batch has failed. Completed reads like "2/3 batches".
QWidget *UploadSummaryPanel::buildStats()
{
    int files = 0;
    double size = 0;
    int completed = 0;
    int failed = 0;
    for (const auto &b : m_batches) {
        files += int(b->files().size());
        size += b->totalSizeMB();
        completed += b->isComplete() ? 1 : 0;
        failed += b->hasError() ? 1 : 0;
    }
    struct StatData {
        AppIcons::Glyph icon;
        QString label;
        QString value;
        QString unit;
        QColor colour;
    };
    const QColor navy = AppTheme::brand(AppTheme::isDark());
    QList<StatData> stats {
        {AppIcons::insertDriveFile, QStringLiteral("Total Files"), QString::number(files), QStringLiteral("files"),
            navy},
        {AppIcons::storage, QStringLiteral("Total Size"), QString::number(size, 'f', 1), QStringLiteral("MB"), navy},
        {AppIcons::checkCircleOutline, QStringLiteral("Completed"),
            QString::number(completed) + QLatin1Char('/') + QString::number(m_batches.size()),
            QStringLiteral("batches"), QColor::fromRgba(AppPalette::successGreen)},
    };
    if (failed > 0)
        stats.append({AppIcons::errorOutline, QStringLiteral("Failed"), QString::number(failed),
            QStringLiteral("batches"), QColor::fromRgba(AppPalette::errorRed)});
    auto *box = new QWidget(m_content);
    box->setObjectName(QStringLiteral("uploadSummaryStats"));
    // The width is read when the box is built: at 600 or more the tiles sit in a row, below that
    // in a column.
    const bool wide = width() >= 600;
    // The cast gives both branches of the conditional the common type QBoxLayout.
    QBoxLayout *layout = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const bool dark = AppTheme::isDark();
    for (const StatData &s : stats) {
        auto *tile = new QFrame(box);
        // The object name carries the label, as in "stat_Total Files".
        tile->setObjectName(QStringLiteral("stat_") + s.label);
        tile->setAccessibleName(s.label + QStringLiteral(": ") + s.value + QLatin1Char(' ') + s.unit);
        tile->setAttribute(Qt::WA_StyledBackground);
        QColor fill = s.colour;
        // The tint is stronger on the dark theme so the tile stays visible against the dark card.
        fill.setAlphaF(dark ? 0.18 : 0.07);
        tile->setStyleSheet(
            QStringLiteral("QFrame{background:%1;border-radius:10px;}").arg(fill.name(QColor::HexArgb)));
        auto *col = new QVBoxLayout(tile);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(2);
        col->addWidget(glyphLabel(s.icon, s.colour, 22, tile));
        auto *value
            = textLabel(s.value, AppFonts::font(AppTypography::body, 18, 700), ItemPaintKit::textColour(dark), tile);
        value->setObjectName(QStringLiteral("statValue"));
        col->addWidget(value);
        col->addWidget(
            textLabel(s.label, AppFonts::font(AppTypography::label, 12, 500), ItemPaintKit::mutedColour(dark), tile));
        col->addWidget(
            textLabel(s.unit, AppFonts::font(AppTypography::label, 11, 400), ItemPaintKit::mutedColour(dark), tile));
        layout->addWidget(tile, 1);
    }
    return box;
}

QWidget *UploadSummaryPanel::buildBatchCard(int index, const std::shared_ptr<UploadBatch> &batch)
{
    const bool dark = AppTheme::isDark();
    QString status;
    QColor colour;
    AppIcons::Glyph icon;
    // Error is checked first, so a batch that is both failed and complete shows as Failed.
    if (batch->hasError()) {
        status = QStringLiteral("Failed");
        colour = QColor::fromRgba(AppPalette::errorRed);
        icon = AppIcons::error;
    } else if (batch->isComplete()) {
        status = QStringLiteral("Complete");
        colour = QColor::fromRgba(AppPalette::successGreen);
        icon = AppIcons::checkCircle;
    } else {
        status = QStringLiteral("Uploading");
        colour = dark ? QColor::fromRgba(AppPalette::lightBlue) : QColor::fromRgba(AppPalette::navy);
        icon = AppIcons::cloudUpload;
    }
    // The lambdas hold only a weak pointer, so a card never keeps a batch alive. If the batch is
    // gone by the time of the click, nothing is emitted.
    std::weak_ptr<UploadBatch> weak = batch;
    // A tap or Enter/Space opens the batch.
    auto *card = new ContentButton(m_content);
    connect(card, &QAbstractButton::clicked, this, [this, weak] {
        // A batch with no files emits nothing when tapped.
        if (auto b = weak.lock(); b && !b->files().isEmpty())
            Q_EMIT batchTapped(b);
    });
    // The title counts from 1 while the object name keeps the 0-based index: index 0 gives "Batch
    // 1" and "batchCard_0".
    const QString title = QStringLiteral("Batch ") + QString::number(index + 1);
    card->setObjectName(QStringLiteral("batchCard_") + QString::number(index));
    card->setAccessibleName(title + QStringLiteral(", ") + status + QStringLiteral(", ")
        + QString::number(batch->files().size()) + QStringLiteral(" files"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The rule is scoped to the card's object name so that child frames and labels do not inherit
    // the border. Keyboard focus thickens the border to 2px.
    card->setStyleSheet(
        QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:12px;}#%1:focus{border:2px solid %4;}")
            .arg(card->objectName(), (dark ? QColor(0x26, 0x26, 0x26) : QColor(0xFB, 0xFC, 0xFE)).name(),
                ItemPaintKit::borderColour(dark).name(QColor::HexArgb),
                QColor::fromRgba(AppPalette::lightBlue).name()));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(glyphLabel(icon, colour, 24, card), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        textLabel(title, AppFonts::font(AppTypography::body, 14, 700), ItemPaintKit::textColour(dark), card));
    titleRow->addWidget(pill(QString::number(batch->files().size()) + QStringLiteral(" files"),
        dark ? QColor::fromRgba(AppPalette::lightBlue) : QColor::fromRgba(AppPalette::navy), card));
    titleRow->addStretch(1);
    names->addLayout(titleRow);
    names->addWidget(textLabel(QString::number(batch->totalSizeMB(), 'f', 1) + QStringLiteral(" MB"),
        AppFonts::font(AppTypography::label, 12, 400), ItemPaintKit::mutedColour(dark), card));
    top->addLayout(names, 1);
    // Only a complete batch without error gets the Complete badge with a leading mark. Every other
    // case shows its plain status word.
    if (batch->isComplete() && !batch->hasError()) {
        auto *badge = pill(QString(QChar(0x2713)) + QStringLiteral(" Complete"), colour, card);
        badge->setObjectName(QStringLiteral("batchStatus"));
        top->addWidget(badge, 0, Qt::AlignTop);
    } else {
        auto *badge = pill(status, colour, card);
        badge->setObjectName(QStringLiteral("batchStatus"));
        top->addWidget(badge, 0, Qt::AlignTop);
    }
    // Cancel is offered while the batch is not complete, including a failed batch that has not
    // completed.
    if (!batch->isComplete()) {
        auto *cancel = new QToolButton(card);
        cancel->setObjectName(QStringLiteral("batchCancel"));
        cancel->setToolTip(QStringLiteral("Cancel upload"));
        cancel->setAccessibleName(QStringLiteral("Cancel upload"));
        cancel->setIcon(AppIcons::icon(AppIcons::cancel, QColor::fromRgba(AppPalette::errorRed), 22));
        cancel->setAutoRaise(true);
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QToolButton::clicked, this, [this, weak] {
            if (auto b = weak.lock())
                Q_EMIT cancelRequested(b);
        });
        top->addWidget(cancel, 0, Qt::AlignTop);
    }
    col->addLayout(top);

    // Progress is treated as a fraction from 0 to 1. The bar uses 0–1000 for finer steps than the
    // percent label: 0.4567 gives 457 on the bar and "46%".
    if (!batch->isComplete() || batch->hasError()) {
        auto *bar = new QProgressBar(card);
        bar->setObjectName(QStringLiteral("batchProgress"));
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(batch->progress() * 1000)));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        const QColor fillColour = batch->hasError() ? QColor::fromRgba(AppPalette::errorRed) : colour;
        bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px;}"
                                          "QProgressBar::chunk{background:%2;border-radius:3px;}")
                               .arg(ItemPaintKit::borderColour(dark).name(QColor::HexArgb), fillColour.name()));
        bar->setAccessibleName(QStringLiteral("Progress"));
        col->addWidget(bar);
        auto *numbers = new QHBoxLayout;
        auto *percent = textLabel(QString::number(std::lround(batch->progress() * 100)) + QLatin1Char('%'),
            AppFonts::font(AppTypography::label, 12, 600), ItemPaintKit::textColour(dark), card);
        percent->setObjectName(QStringLiteral("batchPercent"));
        numbers->addWidget(percent);
        numbers->addStretch(1);
        auto *count = textLabel(QString::number(batch->processedCount()) + QLatin1Char('/')
                + QString::number(batch->files().size()) + QStringLiteral(" files"),
            AppFonts::font(AppTypography::label, 12, 400), ItemPaintKit::mutedColour(dark), card);
        count->setObjectName(QStringLiteral("batchCount"));
        numbers->addWidget(count);
        col->addLayout(numbers);
    }
    // errorMessage is optional and is dereferenced only after this check.
    if (batch->hasError() && batch->errorMessage()) {
        auto *box = new QFrame(card);
        box->setObjectName(QStringLiteral("batchError"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral(
            "#batchError{background:rgba(203,90,81,0.12);border:1px solid rgba(203,90,81,0.4);border-radius:8px;}"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 6, 10, 6);
        row->addWidget(glyphLabel(AppIcons::errorOutline, QColor::fromRgba(AppPalette::errorRed), 18, box));
        auto *message = textLabel(*batch->errorMessage(), AppFonts::font(AppTypography::label, 12, 500),
            QColor::fromRgba(AppPalette::errorRed), box);
        message->setObjectName(QStringLiteral("batchErrorText"));
        message->setWordWrap(true);
        row->addWidget(message, 1);
        col->addWidget(box);
    }
    // Shows up to kPreviewFiles tiles plus a "+N" tile for the rest. With kPreviewFiles at 5, nine
    // files give five tiles and "+4".
    if (!batch->files().isEmpty()) {
        col->addWidget(textLabel(QStringLiteral("Files:"), AppFonts::font(AppTypography::label, 12, 600),
            ItemPaintKit::mutedColour(dark), card));
        // Created without a parent; the scroll area takes ownership through setWidget below.
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const int n = int(std::min<qsizetype>(kPreviewFiles, batch->files().size()));
        for (int i = 0; i < n; ++i)
            row->addWidget(buildFileTile(batch, i, strip));
        if (batch->files().size() > kPreviewFiles) {
            auto *more = textLabel(QStringLiteral("+") + QString::number(batch->files().size() - kPreviewFiles),
                AppFonts::font(AppTypography::body, 14, 700), ItemPaintKit::textColour(dark), strip);
            more->setObjectName(QStringLiteral("batchMoreTile"));
            more->setAlignment(Qt::AlignCenter);
            more->setFixedSize(48, 48);
            more->setStyleSheet(more->styleSheet()
                + QStringLiteral("QLabel{border:1px solid %1;border-radius:8px;}")
                      .arg(ItemPaintKit::borderColour(dark).name(QColor::HexArgb)));
            row->addWidget(more);
        }
        row->addStretch(1);
        auto *scroller = new QScrollArea(card);
        scroller->setWidget(strip);
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height of 56 holds the 48-pixel tiles. Vertical scrolling is off, so an overflowing
        // strip scrolls only sideways.
        scroller->setFixedHeight(56);
        col->addWidget(scroller);
    }
    return card;
}

// Picks one of three contents in order: a spinner while a previewable file's thumbnail is still
// loading, the decoded preview, or a type glyph. The "shows" property records which one was
// chosen.
QWidget *UploadSummaryPanel::buildFileTile(const std::shared_ptr<UploadBatch> &batch, int fileIndex, QWidget *parent)
{
    const bool dark = AppTheme::isDark();
    const QString path = batch->files()[fileIndex];
    const QString ext = extensionOf(path);
    auto *tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("batchFileTile"));
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setToolTip(fileName(path));
    tile->setAccessibleName(fileName(path));
    tile->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:8px;background:%2;}")
                            .arg(ItemPaintKit::borderColour(dark).name(QColor::HexArgb),
                                (dark ? QColor(0x33, 0x33, 0x33) : QColor(0xF3, 0xF6, 0xFA)).name()));
    const auto previews = m_batchThumbnails.value(batch->id());
    // The bounds check also covers a batch with no cached entry, where value() returns an empty
    // list.
    const QImage preview = fileIndex < previews.size() ? previews[fileIndex] : QImage();
    if (m_thumbnailsLoading.contains(batch->id()) && kPreviewExtensions.contains(ext) && preview.isNull()) {
        auto *spinner = new CircularProgress(tile);
        spinner->setGeometry(12, 12, 24, 24);
        tile->setProperty("shows", QStringLiteral("spinner"));
        return tile;
    }
    if (!preview.isNull()) {
        // Scaled to 46 so the image fits inside the 1px border of the 48-pixel tile.
        tile->setPixmap(
            QPixmap::fromImage(preview).scaled(46, 46, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        tile->setProperty("shows", QStringLiteral("preview"));
        return tile;
    }
    // The fallback glyph is chosen from the extension: pdf first, then the picture types, else a
    // plain file.
    AppIcons::Glyph glyph = AppIcons::insertDriveFile;
    QString shows = QStringLiteral("file");
    if (ext == QLatin1String("pdf")) {
        glyph = AppIcons::pictureAsPdf;
        shows = QStringLiteral("pdf");
    } else if (kPictureExtensions.contains(ext)) {
        glyph = AppIcons::image;
        shows = QStringLiteral("picture");
    }
    tile->setPixmap(AppIcons::pixmap(glyph, AppTheme::brand(dark), 26, tile->devicePixelRatioF()));
    tile->setProperty("shows", shows);
    return tile;
}
