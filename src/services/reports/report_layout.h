#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextLayout;

/// The reports' small layout engine: text laid out to a width, tables of such text, and pages
/// made of a header, a middle that shrinks as a whole to fit, a tail and a footer. Text is
/// measured against the output device so that layout and output agree.
class ReportLayout {
public:
    // Page geometry in points: A4 portrait, 54-point margins.
    static constexpr qreal kPageWidth = 595.28;
    static constexpr qreal kPageHeight = 841.89;
    static constexpr qreal kMargin = 54;

    /// A laid-out piece of a page, drawn later at a position.
    struct Block {
        qreal height = 0;
        std::function<void(QPainter &, QPointF)> paint; // empty for plain space
    };
    struct Cell {
        QString text;
        QFont font;
        Qt::Alignment align;
        QColor color;
        bool breakAtUnderscores = false;
    };
    /// Text laid out to a width once, drawn later; only the first `visible` lines are shown.
    struct LaidText {
        std::shared_ptr<QTextLayout> layout;
        int visible = 0;
        qreal height = 0;
        qreal naturalWidth = 0;

        void draw(QPainter &p, QPointF at, const QColor &color) const;
    };
    struct TableStyle {
        QColor titleColor;
        QColor headerFill;
    };

    /// device: where the pages go; unitsPerPoint: its units in a typographic point.
    ReportLayout(QPaintDevice *device, qreal unitsPerPoint) : m_device(device), m_unitsPerPoint(unitsPerPoint) { }

    QPaintDevice *device() const { return m_device; }
    qreal pt(qreal points) const { return points * m_unitsPerPoint; }

    /// The reports' typeface (Helvetica metrics) at a size.
    static QFont font(int pointSize, bool bold = false, bool italic = false);

    LaidText layText(QString text, const QFont &font, qreal width, Qt::Alignment align, int maxLines = 0) const;
    /// Flag type names are single long words; when one is wider than its cell it breaks after an
    /// underscore ("UNBUNDLING_" / "SUSPECT") instead of in the middle of a word.
    QString breakAtUnderscores(const QString &text, const QFont &font, qreal width) const;

    Block textBlock(const QString &text, int pointSize, bool bold, bool italic, const QColor &color, qreal width,
        Qt::Alignment align = Qt::AlignLeft, int maxLines = 0) const;
    /// A titled table with 1-point black rules; columns share the width in proportion to flex.
    Block table(const QString &title, const std::vector<qreal> &flex, std::vector<Cell> headerRow,
        std::vector<std::vector<Cell>> rows, const std::vector<QColor> &rowFills, qreal width,
        const TableStyle &style) const;
    /// Draws on the current page the header, the middle blocks laid out for a width (shrunk to
    /// fit when needed), the tail right below them at full size, and the footer at the bottom.
    void paintPage(QPainter &painter, const Block &header, qreal gapAfterHeader,
        const std::function<std::vector<Block>(qreal)> &middle, const Block &tail, const Block &footer) const;

private:
    QPaintDevice *m_device;
    qreal m_unitsPerPoint;
};
