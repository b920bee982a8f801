#pragma once

#include <QScrollArea>

#include <vector>

class PreviewPageLoader;
class QAbstractButton;

/// A horizontally scrolling row of small square thumbnails, one per file of a preview: the
/// prepared picture, a grey broken-picture icon for a file that cannot be shown, a faint tile
/// while it is being prepared. The current file is outlined; a thumbnail opens its file.
class PreviewThumbnailStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kSide = 48;

    explicit PreviewThumbnailStrip(PreviewPageLoader &loader, QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    QAbstractButton *button(int index) const;

Q_SIGNALS:
    void thumbnailActivated(int index);

private:
    void refresh(int index);

    PreviewPageLoader &m_loader;
    std::vector<QAbstractButton *> m_buttons;
    int m_current = 0;
};
